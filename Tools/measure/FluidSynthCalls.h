#pragma once
// The few calls of the fluidsynth runtime library (libfluidsynth.so.3, API 2.x) that the
// sampled renders use, declared here because only the runtime library is installed: its
// development package brings a system service manager along, and its command-line program a
// synthesiser service that starts at every login.
#include <cstddef>

extern "C" {

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_player_t;
using fluid_settings_t = _fluid_hashtable_t;
using fluid_synth_t = _fluid_synth_t;
using fluid_player_t = _fluid_player_t;
using fluid_log_function_t = void (*)(int level, const char* message, void* data);

fluid_settings_t* new_fluid_settings();
void delete_fluid_settings(fluid_settings_t* settings);
int fluid_settings_setnum(fluid_settings_t* settings, const char* name, double value);
int fluid_settings_setint(fluid_settings_t* settings, const char* name, int value);
int fluid_settings_setstr(fluid_settings_t* settings, const char* name, const char* value);

fluid_synth_t* new_fluid_synth(fluid_settings_t* settings);
void delete_fluid_synth(fluid_synth_t* synth);
int fluid_synth_sfload(fluid_synth_t* synth, const char* path, int resetPresets);
int fluid_synth_write_float(fluid_synth_t* synth, int frames, void* left, int leftOffset, int leftStep, void* right,
                            int rightOffset, int rightStep);

fluid_player_t* new_fluid_player(fluid_synth_t* synth);
void delete_fluid_player(fluid_player_t* player);
int fluid_player_add_mem(fluid_player_t* player, const void* buffer, std::size_t length);
int fluid_player_play(fluid_player_t* player);
int fluid_player_stop(fluid_player_t* player);
int fluid_player_get_status(fluid_player_t* player);

fluid_log_function_t fluid_set_log_function(int level, fluid_log_function_t function, void* data);
}

namespace dravelmeasure::fluid {
constexpr int Ok = 0;
constexpr int Failed = -1;
constexpr int PlayerPlaying = 1;
constexpr int LogLevels = 5; // panic, error, warning, information, debug
} // namespace dravelmeasure::fluid
