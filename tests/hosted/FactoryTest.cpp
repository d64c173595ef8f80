// Reads the module's factory through the plain VST3 interfaces, as a host does on scanning.
#include "hosted/BundlePath.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <array>
#include <dlfcn.h>
#include <string>

using namespace Steinberg;

namespace
{
using GetFactoryProc = IPluginFactory* (*) ();
using ModuleEntryProc = bool (*) (void*);
using ModuleExitProc = bool (*)();

class Module
{
public:
    // A failed dlopen returns at once and leaves the three fields at their defaults; a missing
    // symbol leaves only its own field so. A constructor cannot report this by a result, so the
    // tests assert on the fields.
    Module()
    {
        const auto path = quorby::test::bundleBinary().getFullPathName();
        // RTLD_NOW resolves the symbols here, so an undefined function makes the load fail instead
        // of a later call.
        handle = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
            return;

        // On Linux a VST3 module is entered with its own library handle before its factory is
        // asked for.
        if (auto entry = reinterpret_cast<ModuleEntryProc> (dlsym (handle, "ModuleEntry")))
            entered = entry (handle);

        if (auto getFactory = reinterpret_cast<GetFactoryProc> (dlsym (handle, "GetPluginFactory")))
            factory = getFactory();
    }

    // Undoes the constructor backwards: the factory's code lives in the library, so it is released
    // before ModuleExit, and dlclose comes last. ModuleExit is called only if ModuleEntry returned
    // true.
    ~Module()
    {
        if (factory != nullptr)
            factory->release();

        if (entered)
            if (auto exit = reinterpret_cast<ModuleExitProc> (dlsym (handle, "ModuleExit")))
                exit();

        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    bool entered = false;
    IPluginFactory* factory = nullptr;
};

// queryInterface adds a reference on success, so the caller must release the pointer it gets. Null
// means that the object did not provide the interface.
template <typename Interface> Interface* query (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    return object->queryInterface (iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
}

// Group size 0 keeps spaces out, so the 16 bytes become 32 hex digits, the form used in
// expectedClasses.
std::string idBytes (const TUID id)
{
    return juce::String::toHexString (id, 16, 0).toUpperCase().toStdString();
}

std::u16string wide (const char16* text)
{
    return std::u16string (reinterpret_cast<const char16_t*> (text));
}

struct ExpectedClass
{
    const char* category;
    const char* id;
};

// The order counts: class i of the factory is compared with entry i.
constexpr std::array<ExpectedClass, 2> expectedClasses { {
    { "Audio Module Class", "ABCDEF019182FAEB56656C6D76656C6D" },
    { "Component Controller Class", "ABCDEF011234ABCD56656C6D76656C6D" },
} };
} // namespace

TEST (Factory, ReportsVendorAndExactlyTwoClasses)
{
    Module module;
    // The constructor returns right after a failed dlopen, so dlerror can still give its message.
    ASSERT_NE (module.handle, nullptr) << dlerror();
    ASSERT_TRUE (module.entered);
    ASSERT_NE (module.factory, nullptr);

    PFactoryInfo info {};
    ASSERT_EQ (module.factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Velmor");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);

    // The loop asks for classes 0 and 1, so the count is settled first.
    ASSERT_EQ (module.factory->countClasses(), 2);

    for (int32 i = 0; i < 2; ++i)
    {
        const auto& expected = expectedClasses[(size_t) i];
        SCOPED_TRACE (expected.category);

        PClassInfo basic {};
        ASSERT_EQ (module.factory->getClassInfo (i, &basic), kResultOk);
        EXPECT_EQ (idBytes (basic.cid), expected.id);
        EXPECT_STREQ (basic.category, expected.category);
        EXPECT_STREQ (basic.name, "TarnhollowQuorby");
        EXPECT_EQ (basic.cardinality, 0x7FFFFFFF);
    }
}

TEST (Factory, ClassInfoTwoAndUnicodeCarryTheSameFields)
{
    Module module;
    ASSERT_NE (module.factory, nullptr);

    auto* factory2 = query<IPluginFactory2> (module.factory, IPluginFactory2_iid);
    auto* factory3 = query<IPluginFactory3> (module.factory, IPluginFactory3_iid);
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);

    for (int32 i = 0; i < 2; ++i)
    {
        const auto& expected = expectedClasses[(size_t) i];
        SCOPED_TRACE (expected.category);

        PClassInfo2 info {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), kResultOk);
        EXPECT_EQ (idBytes (info.cid), expected.id);
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (info.category, expected.category);
        EXPECT_STREQ (info.name, "TarnhollowQuorby");
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_STREQ (info.subCategories, "Fx");
        EXPECT_STREQ (info.vendor, "Velmor");
        EXPECT_STREQ (info.version, "1.0.4");
        EXPECT_STREQ (info.sdkVersion, "VST 3.7.12");

        PClassInfoW infoW {};
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &infoW), kResultOk);
        EXPECT_EQ (idBytes (infoW.cid), expected.id);
        EXPECT_EQ (infoW.cardinality, 0x7FFFFFFF);
        // Category and subcategories stay 8-bit strings in PClassInfoW, while name, vendor and the
        // two versions are 16-bit and go through wide().
        EXPECT_STREQ (infoW.category, expected.category);
        EXPECT_EQ (wide (infoW.name), u"TarnhollowQuorby");
        EXPECT_EQ (infoW.classFlags, 0u);
        EXPECT_STREQ (infoW.subCategories, "Fx");
        EXPECT_EQ (wide (infoW.vendor), u"Velmor");
        EXPECT_EQ (wide (infoW.version), u"1.0.4");
        EXPECT_EQ (wide (infoW.sdkVersion), u"VST 3.7.12");
    }

    // Both references must go before the module is destroyed at the end of the test, as that
    // closes the library holding their code.
    factory2->release();
    factory3->release();
}
