// Preloaded into Qtractor (tests/hosts/check-in-qtractor.sh): Qtractor will not start its engines
// without an ALSA sequencer client, and the machines the checks run on have no sequencer device
// (/dev/snd/seq). snd_seq_open asks the real library first; only when that fails does it hand back
// a client that does nothing, so that Qtractor runs on JACK with no MIDI at all while its audio
// and the plug-in stay real. Every snd_seq_* call Qtractor makes with a client handle is here
// (nm -D --undefined-only on its binary lists them) and goes to the real library for a real
// client. Prototypes of our own, with opaque pointers, so that no ALSA headers are needed.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
// The one client handed out; its address is the handle.
struct StandIn
{
    int nextPort = 0;
    // The queue tempo as Qtractor last set it (the real library's struct, copied as bytes), since
    // Qtractor reads it back to adjust it.
    unsigned char tempo[256] = {};
    bool tempoSet = false;
};
StandIn standIn;

bool isStandIn (const void* handle)
{
    return handle == &standIn;
}

template <typename Function> Function* real (const char* name)
{
    void* symbol = dlsym (RTLD_NEXT, name);
    if (symbol == nullptr)
        std::fprintf (stderr, "sequencer stand-in: no %s in the ALSA library\n", name);
    return reinterpret_cast<Function*> (symbol);
}

// A call with a real client goes to the real library; the stand-in's answer otherwise.
#define QUORBY_FORWARD(name, type, ...)                                                                                          \
    if (! isStandIn (handle))                                                                                                    \
    {                                                                                                                            \
        static auto* const function = real<type> (#name);                                                                        \
        return function != nullptr ? function (handle, __VA_ARGS__) : -ENOSYS;                                                   \
    }
} // namespace

extern "C"
{
    int snd_seq_open (void** handle, const char* name, int streams, int mode)
    {
        static auto* const open = real<int (void**, const char*, int, int)> ("snd_seq_open");
        const int result = open != nullptr ? open (handle, name, streams, mode) : -ENOSYS;
        if (result >= 0)
            return result;
        std::fprintf (
            stderr, "sequencer stand-in: no ALSA sequencer (%s), a client that does nothing instead\n", std::strerror (-result));
        *handle = &standIn;
        return 0;
    }

    int snd_seq_close (void* handle)
    {
        if (! isStandIn (handle))
        {
            static auto* const close = real<int (void*)> ("snd_seq_close");
            return close != nullptr ? close (handle) : -ENOSYS;
        }
        return 0;
    }

// The calls with the handle and no more: the stand-in has nothing to do and nothing to report.
#define QUORBY_HANDLE_ONLY(name, answer)                                                                                         \
    int name (void* handle)                                                                                                      \
    {                                                                                                                            \
        if (! isStandIn (handle))                                                                                                \
        {                                                                                                                        \
            static auto* const function = real<int (void*)> (#name);                                                             \
            return function != nullptr ? function (handle) : -ENOSYS;                                                            \
        }                                                                                                                        \
        return answer;                                                                                                           \
    }
    QUORBY_HANDLE_ONLY (snd_seq_client_id, 128)
    QUORBY_HANDLE_ONLY (snd_seq_alloc_queue, 0)
    QUORBY_HANDLE_ONLY (snd_seq_drain_output, 0)
    QUORBY_HANDLE_ONLY (snd_seq_drop_input, 0)
    QUORBY_HANDLE_ONLY (snd_seq_drop_output, 0)
#undef QUORBY_HANDLE_ONLY

// The calls with the handle and one more argument of TYPE.
#define QUORBY_ONE_MORE(name, type, answer)                                                                                      \
    int name (void* handle, type argument)                                                                                       \
    {                                                                                                                            \
        QUORBY_FORWARD (name, int (void*, type), argument)                                                                       \
        (void) argument;                                                                                                         \
        return answer;                                                                                                           \
    }
    QUORBY_ONE_MORE (snd_seq_set_client_name, const char*, 0)
    QUORBY_ONE_MORE (snd_seq_delete_simple_port, int, 0)
    QUORBY_ONE_MORE (snd_seq_free_queue, int, 0)
    QUORBY_ONE_MORE (snd_seq_event_output, void*, 0)
    QUORBY_ONE_MORE (snd_seq_event_output_direct, void*, 0)
    QUORBY_ONE_MORE (snd_seq_event_input_pending, int, 0)
    QUORBY_ONE_MORE (snd_seq_poll_descriptors_count, short, 1)
    QUORBY_ONE_MORE (snd_seq_remove_events, void*, 0)
    QUORBY_ONE_MORE (snd_seq_subscribe_port, void*, 0)
    QUORBY_ONE_MORE (snd_seq_unsubscribe_port, void*, 0)
    // No other clients, ports or subscribers to list.
    QUORBY_ONE_MORE (snd_seq_query_next_client, void*, -ENOENT)
    QUORBY_ONE_MORE (snd_seq_query_next_port, void*, -ENOENT)
    QUORBY_ONE_MORE (snd_seq_query_port_subscribers, void*, -ENOENT)
#undef QUORBY_ONE_MORE

    // Nothing ever comes in.
    int snd_seq_event_input (void* handle, void** event)
    {
        QUORBY_FORWARD (snd_seq_event_input, int (void*, void**), event)
        *event = nullptr;
        return -EAGAIN;
    }

    // One descriptor that never becomes readable: a pipe whose writing end stays open, unused, so
    // that it never reports a hang-up either. Qtractor watches the first descriptor it is given.
    int snd_seq_poll_descriptors (void* handle, void* descriptors, unsigned int space, short events)
    {
        QUORBY_FORWARD (snd_seq_poll_descriptors, int (void*, void*, unsigned int, short), descriptors, space, events)
        static const int quiet = []
        {
            int ends[2] = { -1, -1 };
            return pipe2 (ends, O_CLOEXEC) == 0 ? ends[0] : -1;
        }();
        if (space < 1 || quiet < 0)
            return 0;
        auto* const descriptor = static_cast<pollfd*> (descriptors);
        descriptor->fd = quiet;
        descriptor->events = events;
        descriptor->revents = 0;
        return 1;
    }

    int snd_seq_create_simple_port (void* handle, const char* name, unsigned int capabilities, unsigned int type)
    {
        QUORBY_FORWARD (
            snd_seq_create_simple_port, int (void*, const char*, unsigned int, unsigned int), name, capabilities, type)
        return standIn.nextPort++;
    }

    int snd_seq_get_port_info (void* handle, int port, void* info)
    {
        QUORBY_FORWARD (snd_seq_get_port_info, int (void*, int, void*), port, info)
        return 0;
    }

    int snd_seq_set_port_info (void* handle, int port, void* info)
    {
        QUORBY_FORWARD (snd_seq_set_port_info, int (void*, int, void*), port, info)
        return 0;
    }

    int snd_seq_get_any_client_info (void* handle, int client, void* info)
    {
        QUORBY_FORWARD (snd_seq_get_any_client_info, int (void*, int, void*), client, info)
        return -ENOENT;
    }

    int snd_seq_get_any_port_info (void* handle, int client, int port, void* info)
    {
        QUORBY_FORWARD (snd_seq_get_any_port_info, int (void*, int, int, void*), client, port, info)
        return -ENOENT;
    }

    int snd_seq_control_queue (void* handle, int queue, int type, int value, void* event)
    {
        QUORBY_FORWARD (snd_seq_control_queue, int (void*, int, int, int, void*), queue, type, value, event)
        return 0;
    }

    // The queue stands still: its status is left as Qtractor cleared it (tick 0).
    int snd_seq_get_queue_status (void* handle, int queue, void* status)
    {
        QUORBY_FORWARD (snd_seq_get_queue_status, int (void*, int, void*), queue, status)
        return 0;
    }

    int snd_seq_set_queue_timer (void* handle, int queue, void* timer)
    {
        QUORBY_FORWARD (snd_seq_set_queue_timer, int (void*, int, void*), queue, timer)
        return 0;
    }

    int snd_seq_set_queue_tempo (void* handle, int queue, void* tempo)
    {
        QUORBY_FORWARD (snd_seq_set_queue_tempo, int (void*, int, void*), queue, tempo)
        static auto* const size = real<std::size_t()> ("snd_seq_queue_tempo_sizeof");
        if (size == nullptr || size() > sizeof (standIn.tempo))
            return -ENOMEM;
        std::memcpy (standIn.tempo, tempo, size());
        standIn.tempoSet = true;
        return 0;
    }

    // What was set, or a new queue's tempo with the skew a real queue has (no skew: 1 on a base of
    // 0x10000), so that Qtractor never divides by a base of 0.
    int snd_seq_get_queue_tempo (void* handle, int queue, void* tempo)
    {
        QUORBY_FORWARD (snd_seq_get_queue_tempo, int (void*, int, void*), queue, tempo)
        static auto* const size = real<std::size_t()> ("snd_seq_queue_tempo_sizeof");
        static auto* const setSkew = real<void (void*, unsigned int)> ("snd_seq_queue_tempo_set_skew");
        static auto* const setSkewBase = real<void (void*, unsigned int)> ("snd_seq_queue_tempo_set_skew_base");
        if (size == nullptr || setSkew == nullptr || setSkewBase == nullptr)
            return -ENOSYS;
        if (standIn.tempoSet)
        {
            std::memcpy (tempo, standIn.tempo, size());
            return 0;
        }
        setSkew (tempo, 0x10000);
        setSkewBase (tempo, 0x10000);
        return 0;
    }
}
