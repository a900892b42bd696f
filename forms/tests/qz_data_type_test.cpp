// The module descriptor base: defaults of its hooks, labels and permission
// codes.

#include "forms/qz_data_type.h"

#include <gtest/gtest.h>

#include "foundation/qz_app_fake.h"
#include "foundation/qz_registry.h"
#include "platform/settings/settings_store.h"

namespace {

// Checks the module descriptor base, both bare and through a small subclass that fills the
// inherited fields in Register before handing on to the base. Initialize brings those values into
// the getters, taking a stored label in place of the built-in one. Settings and the application
// are swapped for in-memory fakes by scoped objects, so a fake has to be declared before the scope
// that points to it.
class DemoType : public CQzDataType {
 public:
  void Register() override {
    m_nSoft = 7;
    m_nMenuID = 310;
    m_strLabel = "示例";
    CQzDataType::Register();
  }
};

TEST(QzDataType, DefaultsDoNothingAndAllowEverything) {
  CQzDataType t;
  EXPECT_EQ(t.GetSoft(), -1);
  EXPECT_EQ(t.GetMenuID(), 0);
  EXPECT_EQ(t.GetLabel(), "");
  EXPECT_EQ(t.GetPane(), nullptr);
  EXPECT_TRUE(t.CreatePane(nullptr));
  EXPECT_EQ(t.GetPane(), nullptr);
  EXPECT_TRUE(t.CanChangeMonth(1, "1", "2"));
  // Start values that no default would give, so an output left alone can be told from one cleared
  // to empty or 0.
  std::string value = "keep";
  int type = 9;
  EXPECT_EQ(t.CallFunction(nullptr, "f", "", &value, &type), 0);
  EXPECT_EQ(value, "keep");
  EXPECT_EQ(type, 9);
  EXPECT_EQ(t.GetModuleText(), "");
  EXPECT_EQ(t.GetContextMenu(), nullptr);
  EXPECT_FALSE(t.OpenLogDocument());
  EXPECT_EQ(t.NewSelected(), 0);
  EXPECT_EQ(t.OpenSelected(), 0);
  std::vector<std::string> a, b, c;
  std::vector<int> n;
  t.GetPowerItems(&a, &b);
  t.GetExtraPowers(&a, &b);
  t.GetReferences("OPNO", &a, &b, &c);
  t.GetCarryItems(&n, &a, &b);
  t.GetPrintFields(0, -1, &n, &a, nullptr);
  t.AddAppLogOperations(&n, &a);
  t.GetLogOperations(&n, &a);
  EXPECT_TRUE(a.empty() && b.empty() && c.empty() && n.empty());
}

TEST(QzDataType, LabelComesFromTheRegistryWhenStored) {
  platform::MemorySettingsStore store;
  platform::ScopedUserSettings scope(&store);

  DemoType t;
  t.Initialize();
  EXPECT_EQ(t.GetSoft(), 7);
  EXPECT_EQ(t.GetLabel(), "示例");  // no stored label: the built-in one
  EXPECT_FALSE(store.keyExists("Software\\VeZaruv\\Qzlv"));  // reading creates nothing

  t.SetLabel("新标签");
  t.SaveLabel();
  std::string stored;
  EXPECT_TRUE(CQzRegKey().GetString(HKEY_CURRENT_USER, kQzLabelKey, "tablabel_7", stored));
  EXPECT_EQ(stored, "新标签");

  DemoType next;  // the next start
  next.Initialize();
  EXPECT_EQ(next.GetLabel(), "新标签");
}

// The rows fit 100 plus the number, followed by the item: 2 and "13" give 10213, cut to 0213; 990
// and "01" give 109001, cut to 9001. 12 with an empty item gives 112, shorter than four and kept
// whole.
TEST(QzDataType, PermissionCodesTakeTheLastFourCharacters) {
  struct Case {
    int soft;
    const char* item;
    const char* code;
  } cases[] = {{2, "13", "0213"}, {2, "05", "0205"}, {0, "05", "0005"}, {990, "01", "9001"},
               {12, "", "112"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(CQzDataType::GetPowerCode(c.soft, c.item), c.code);
  }
}

TEST(QzDataType, AddTemplateHandsDescriptorAndTemplateToTheApplication) {
  FakeQzApp app;
  ScopedQzApp scope(&app);
  platform::DocTemplate* received = nullptr;
  app.addTemplate = [&](platform::DocTemplate* t) { received = t; };
  DemoType t;
  // Points at no object: it may only be passed on and compared, never read.
  auto* fakeTemplate = reinterpret_cast<platform::DocTemplate*>(0x10);
  t.AddTemplate(fakeTemplate);
  ASSERT_EQ(app.dataTypes.size(), 1u);
  EXPECT_EQ(app.dataTypes[0], &t);
  EXPECT_EQ(received, fakeTemplate);
}

}  // namespace
