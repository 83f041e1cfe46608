// A connection object to the sound server, named as the desktop's mixers show us.
#pragma once

struct pa_context;
struct pa_mainloop_api;

// Null when libpulse cannot make one.
pa_context* newClientContext(pa_mainloop_api* api);
