# Sourced by the scripts that build libraries from Debian's source packages.
#
# debian_source_setup WORK: makes an apt of its own under WORK that reads the
# system's deb lines as deb-src, with its package lists and cache kept apart
# from the system's, and leaves it in the array `debian_apt`.
# debian_source_fetch WORK PACKAGE=VERSION: downloads that source package into
# WORK/src (once).
debian_source_setup() {
  local work=$1 list
  mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -e "$list" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$list" >"$work/parts/$(basename "$list")"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$work/parts/system.list"
  fi
  work=$(cd "$work" && pwd)
  debian_apt=(apt-get -qq -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$work/parts"
              -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=root")
  "${debian_apt[@]}" update
}

debian_source_fetch() {
  local work=$1 package=$2
  local name=${package%%=*} version=${package#*=}
  version=${version#*:}  # the epoch is not part of the file names
  ls "$work/src/${name}_${version}.dsc" >/dev/null 2>&1 && return 0
  (cd "$work/src" && "${debian_apt[@]}" source --download-only "$package")
}
