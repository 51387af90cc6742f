// What each family of players makes of a file: whether a decoder model's
// clamp acts on it from where its players start, whether the model drifts
// from the one the file was made for (other deltas, a leak the file did not
// allow for or none where it did, other limits for a file that leans on its
// model's clamp), and which --model would make a file
// play right on the most of them. The table, the JSON and the page say it
// alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis.h"

namespace voxkiln::report {

struct PlayerVerdict {
  models::DecoderModel model = models::DecoderModel::kChip;
  bool clips = false;     // its clamp acts, from the model's start
  int64_t first_clip = -1;  // the first sample where it does, -1 for none
  // It decodes by other rules than the file was made for, or the file leans
  // on a clamp this model does not have.
  bool drifts = false;
};

// One verdict per model, in the table's order, for a file made for
// `report.shown_model()`.
std::vector<PlayerVerdict> player_verdicts(const Report& report);

// Whether two models decode a stream alike where no clamp acts: the same
// deltas, step-index changes and leak.
bool same_path(models::DecoderModel a, models::DecoderModel b);

// The model whose files play unclipped on every model that follows the same
// path as `model`: of those, the one with the narrowest range.
models::DecoderModel narrowest_alike(models::DecoderModel model);

// "players ...": which players clip or drift on the file and which --model
// would make it play right on them, for the table.
std::string players_line(const Report& report);

}  // namespace voxkiln::report
