// Closing a stream without waiting on the server, for playback and capture alike: its
// pending question is cancelled so no answer reaches an owner that is gone, its callbacks
// are cleared, and the socket side is let go at once.
#pragma once
#include <pulse/operation.h>
#include <pulse/stream.h>

inline void closeStream(pa_stream*& stream, pa_operation*& pending)
{
    if (pending) {
        pa_operation_cancel(pending);
        pa_operation_unref(pending);
        pending = nullptr;
    }
    if (!stream)
        return;
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream, nullptr, nullptr);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY || state == PA_STREAM_CREATING)
        pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}
