/*
 * Runs one connection at a time on the caller's loop: start connects, the callbacks store the
 * answer and set a done flag, and service must be called repeatedly to close the connection. The
 * answer outlives it until takeAnswer empties it.
 */
#include "soundserver/DefaultCheck.h"

#include <pulse/context.h>
#include <pulse/introspect.h>

#include "soundserver/ClientContext.h"

DefaultCheck::~DefaultCheck()
{
    abandon();
}

void DefaultCheck::start(pa_mainloop_api* api, std::int64_t now)
{
    if (context_)
        return;
    context_ = newClientContext(api);
    if (!context_)
        return;
    startedNs_ = now;
    done_ = false;
    pa_context_set_state_callback(
        context_,
        [](pa_context* context, void* self) {
            auto* check = static_cast<DefaultCheck*>(self);
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
                // Only a flag is set here, so the context is not torn down inside its own
                // callback; the next service call does that.
                check->done_ = true;
                return;
            }
            if (state != PA_CONTEXT_READY)
                return;
            pa_operation* op = pa_context_get_server_info(
                context,
                [](pa_context*, const pa_server_info* info, void* self) {
                    auto* check = static_cast<DefaultCheck*>(self);
                    if (info && info->default_sink_name)
                        check->answer_ = info->default_sink_name;
                    check->done_ = true;
                },
                check);
            // Dropping our reference does not cancel the request; the reply still arrives.
            if (op)
                pa_operation_unref(op);
            else
                check->done_ = true;
        },
        this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        done_ = true;
}

void DefaultCheck::service(std::int64_t now)
{
    if (context_ && (done_ || now - startedNs_ > deadlineNs))
        abandon();
}

std::string DefaultCheck::takeAnswer()
{
    std::string answer;
    answer.swap(answer_);
    return answer;
}

void DefaultCheck::abandon()
{
    if (!context_)
        return;
    // Cleared first, because disconnecting changes the state and would call back into this object.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}
