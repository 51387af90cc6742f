/* voxkiln: the conversion engine's public interface (filled in with the engine). */
#ifndef VOXKILN_H
#define VOXKILN_H
#endif
