// Closing a stream without waiting on the server, for playback and capture alike: its
// callbacks are cleared so nothing reaches an owner that is gone, and the socket side is
// let go at once. A timing question still out is its StreamTiming's to cancel.
#pragma once
#include <pulse/stream.h>

inline void closeStream(pa_stream*& stream)
{
    if (!stream)
        return;
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY || state == PA_STREAM_CREATING)
        pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}
