// quorby-module-loader BUNDLE: opens a VST3 bundle's module for this machine the way a host does
// (dlopen, ModuleEntry, GetPluginFactory), creates the audio component, initialises it, sets it
// up for stereo at 48 kHz, activates and releases it, then leaves the module. Prints what it
// met; exits 0 only if every step worked. It links nothing but the C and C++ run times, so that
// it runs on any release the package is tested on.
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/utsname.h>

using namespace Steinberg;

namespace
{
// Returns the failing exit status, so a caller can report and give up in one statement.
int fail (const std::string& message)
{
    std::fprintf (stderr, "quorby-module-loader: %s\n", message.c_str());
    return 1;
}

// Null if the object lacks the interface. Success adds a reference that the caller must release,
// and `iid` must be that of `Interface`, since the cast from void* checks nothing.
template <typename Interface> Interface* query (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    return object->queryInterface (iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
}

// Skips classes of other categories and tries only the first audio effect, returning its result as
// an exit status, 0 or 1.
int useComponent (IPluginFactory& factory)
{
    PFactoryInfo info {};
    factory.getFactoryInfo (&info);
    std::printf ("factory: %s, %d classes\n", info.vendor, factory.countClasses());

    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo classInfo {};

        if (factory.getClassInfo (i, &classInfo) != kResultOk || std::strcmp (classInfo.category, kVstAudioEffectClass) != 0)
            continue;

        void* created = nullptr;

        if (factory.createInstance (classInfo.cid, Vst::IComponent_iid, &created) != kResultOk || created == nullptr)
            return fail (std::string ("cannot create ") + classInfo.name);

        auto* component = static_cast<Vst::IComponent*> (created);
        // From here a failure is kept in `status` instead of returned, so that the component is
        // still terminated and released below.
        auto status = component->initialize (nullptr) == kResultOk ? 0 : fail ("initialize failed");
        auto* processor = status == 0 ? query<Vst::IAudioProcessor> (component, Vst::IAudioProcessor_iid) : nullptr;

        if (status == 0 && processor == nullptr)
            status = fail ("the component is no audio processor");

        if (processor != nullptr)
        {
            Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };

            // The order matters: buses and processing setup are settled while the component is
            // inactive, and || stops at the first refusal.
            if (processor->setBusArrangements (&stereo, 1, &stereo, 1) != kResultOk ||
                processor->setupProcessing (setup) != kResultOk || component->setActive (true) != kResultOk ||
                component->setActive (false) != kResultOk)
                status = fail ("the processor refused stereo at 48 kHz");
            else
                std::printf ("processor: %s created, initialised, activated\n", classInfo.name);

            // Gives back the reference query() took; the component keeps its own until the end.
            processor->release();
        }

        component->terminate();
        component->release();
        return status;
    }

    return fail ("the factory lists no audio effect");
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return fail ("usage: quorby-module-loader BUNDLE.vst3");

    utsname machine {};
    uname (&machine);
    const auto bundle = std::string (argv[1]);
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so a bare bundle name is
    // taken whole.
    const auto name = bundle.substr (bundle.find_last_of ('/') + 1);
    // On x86_64, "/tmp/Foo.vst3" becomes "/tmp/Foo.vst3/Contents/x86_64-linux/Foo.so".
    const auto module = bundle + "/Contents/" + machine.machine + "-linux/" + name.substr (0, name.rfind (".vst3")) + ".so";

    // RTLD_NOW resolves every function symbol here, so a missing one fails the load rather than a
    // later call.
    auto* handle = dlopen (module.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
        return fail (std::string ("dlopen failed: ") + dlerror());

    using EntryProc = bool (*) (void*);
    using ExitProc = bool (*)();
    using FactoryProc = IPluginFactory* (*) ();
    auto entry = reinterpret_cast<EntryProc> (dlsym (handle, "ModuleEntry"));
    auto exit = reinterpret_cast<ExitProc> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryProc> (dlsym (handle, "GetPluginFactory"));

    if (entry == nullptr || exit == nullptr || getFactory == nullptr)
        return fail ("the module lacks the VST3 entry points");

    // The module receives its own dlopen handle, and must accept it before the factory is asked
    // for.
    if (! entry (handle))
        return fail ("ModuleEntry failed");

    auto* factory = getFactory();
    const auto status = factory != nullptr ? useComponent (*factory) : fail ("no factory");

    // The factory's code lies in the module, so its reference goes before ModuleExit and dlclose;
    // after those, no pointer into the module may be used.
    if (factory != nullptr)
        factory->release();

    exit();
    dlclose (handle);

    if (status == 0)
        std::printf ("loaded %s\n", module.c_str());

    return status;
}
