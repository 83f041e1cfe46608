/*
 * Makes an unconnected libpulse context carrying the application's name, id and icon; the caller
 * connects it and later releases it with pa_context_unref, as DefaultCheck does.
 */
#include "soundserver/ClientContext.h"

#include <pulse/context.h>
#include <pulse/proplist.h>

pa_context* newClientContext(pa_mainloop_api* api)
{
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Prismoth");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "io.github.prismoth.Prismoth");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "prismoth");
    pa_context* context = pa_context_new_with_proplist(api, "Prismoth", properties);
    pa_proplist_free(properties);
    return context;
}
