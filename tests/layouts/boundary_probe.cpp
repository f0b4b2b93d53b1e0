// Compiled with the usage requirements of the song model and the file formats: they bring the
// shared layouts and nothing of the manager.
#include <files/smf.h>
#include <files/songfile.h>
#include <model/song.h>

#if !__has_include(<layouts/ring.h>) || !__has_include(<layouts/conductor.h>)
#error "the model's users do not see the shared layouts"
#endif
#if __has_include(<midiplx/types.h>) || __has_include(<midiplx/midiplx.h>)
#error "the model's users see the manager's headers"
#endif
#if __has_include(<midiplx/core.h>)
#error "the model's users see the manager's core"
#endif
