// YAML into data nodes, the type registry and plain field loading: no objects needed.
#include <gtest/gtest.h>

#include "engine/core/DataNode.h"
#include "engine/core/Reflect.h"

namespace engine {
namespace {

// Turns a thrown DataError into its message so that tests can search it. Other exception types
// pass through and fail the test, and the fixed text for "nothing thrown" makes a missing error
// readable in the failure output.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DataError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(DataNode, KeepsLinesQuotesAndOrder) {
  // The lines matter: a is on 1, b on 2 with its items on 3 and 4, c on 5 and d on 6.
  DataNode root = ParseYaml("a: 1\nb:\n  - \"2\"\n  - [3, 4]\nc:\nd: {x: y}\n", "Test.yaml");
  ASSERT_TRUE(root.IsMap());
  ASSERT_EQ(root.entries.size(), 4u);
  EXPECT_EQ(root.entries[0].key, "a");
  EXPECT_EQ(root.entries[3].key, "d");
  EXPECT_EQ(root.At("a").where.ToString(), "Test.yaml:1");
  const DataNode& b = root.At("b");
  EXPECT_EQ(b.items[0].where.line, 3);
  // Whether a scalar was quoted has to survive parsing, because quoted digits are text and AsInt
  // refuses them.
  EXPECT_TRUE(b.items[0].quoted);
  EXPECT_FALSE(root.At("a").quoted);
  EXPECT_EQ(b.items[1].AsFloats(), (std::vector<float>{3, 4}));
  EXPECT_EQ(b.items[1].where.line, 4);
  EXPECT_TRUE(root.At("c").IsNull());
  EXPECT_EQ(root.At("c").where.line, 5);  // an empty value sits on its key's line
  EXPECT_EQ(root.At("d").At("x").AsString(), "y");
  // Find answers null for a missing key, whereas At raises a DataError.
  EXPECT_EQ(root.Find("e"), nullptr);
}

TEST(DataNode, ErrorsNameFileAndLine) {
  // A null use means that parsing alone must fail. The expected text is a fragment, so a row may
  // pin the file and line, the wording or both.
  struct Case {
    const char* text;
    std::function<void(const DataNode&)> use;
    const char* expected;
  };
  const Case cases[] = {
      {"a: 1\nb: [1, 2\n", nullptr, "Test.yaml:3:"},  // unclosed list: reported where the text ends
      {"a: 1\na: 2\n", nullptr, "Test.yaml:2: duplicate key 'a'"},
      {"a: 1\n", [](const DataNode& n) { n.At("b"); }, "Test.yaml:1: missing 'b'"},
      {"a: 1\nb: x1\n", [](const DataNode& n) { n.At("b").AsInt(); }, "Test.yaml:2: expected a whole number, not 'x1'"},
      {"a: \"5\"\n", [](const DataNode& n) { n.At("a").AsInt(); },
       "Test.yaml:1: expected a whole number, not text '5'"},
      {"a: 1.5\n", [](const DataNode& n) { n.At("a").AsInt(); }, "expected a whole number"},
      {"a: 99999999999999999999\n", [](const DataNode& n) { n.At("a").AsInt(); }, "too large"},
      {"a: .nan\n", [](const DataNode& n) { n.At("a").AsDouble(); }, "expected a number"},
      {"a: yes\n", [](const DataNode& n) { n.At("a").AsBool(); }, "expected true or false"},
      {"\n\na: [1, x]\n", [](const DataNode& n) { n.At("a").AsFloats(); }, "Test.yaml:3: expected a number, not 'x'"},
      {"a: {b: 1}\n", [](const DataNode& n) { n.At("a").AsString(); }, "expected text, not a map"},
  };
  for (const auto& c : cases) {
    // Parsing happens inside the callback too, so errors from the parser and from the accessors
    // are caught the same way.
    std::string error = ErrorOf([&] {
      DataNode root = ParseYaml(c.text, "Test.yaml");
      // Calling an empty std::function would throw bad_function_call, which ErrorOf does not
      // catch.
      if (c.use) c.use(root);
    });
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST(DataNode, NumbersConvert) {
  // The value of n is the smallest 64-bit integer. Its digits without the sign exceed the maximum
  // by one, so reading them as a signed number and negating afterwards would overflow.
  DataNode root = ParseYaml("i: -42\nh: 0x1F\nf: 2.5\nt: true\nn: -9223372036854775808\n", "T.yaml");
  EXPECT_EQ(root.At("i").AsInt(), -42);
  EXPECT_EQ(root.At("h").AsInt(), 31);
  EXPECT_DOUBLE_EQ(root.At("f").AsDouble(), 2.5);
  // A whole number can be read as a double, but 1.5 cannot be read as an integer.
  EXPECT_DOUBLE_EQ(root.At("i").AsDouble(), -42);
  EXPECT_TRUE(root.At("t").AsBool());
  EXPECT_EQ(root.At("n").AsInt(), std::numeric_limits<long long>::min());
}

TEST(DataNode, DeepNestingIsAnErrorNotACrash) {
  std::string text(500, '[');
  text += std::string(500, ']');
  EXPECT_NE(ErrorOf([&] { ParseYaml(text, "Deep.yaml"); }).find("Deep.yaml:1:"), std::string::npos);
}

// ---- Registry and plain fields --------------------------------------------------------------

enum class Shade { Light = 1, Dark = 5 };

}  // namespace

// The unnamed namespace is closed first because a specialisation must be declared in a namespace
// that encloses its template.
template <>
struct EnumNames<Shade> {
  // Kept in step with Shade by hand. Loading accepts these names or a number, and the
  // unknown-value message lists the names in this order.
  static constexpr EnumName list[] = {{"Light", 1}, {"Dark", 5}};
  // The span only views list, so list needs static storage.
  static constexpr std::span<const EnumName> names{list};
};

// Gives the tests something inherited to find: one field and one operation that belong to a base
// type.
class DataFieldsBase : public Object {
  ZEFRA_OBJECT(DataFieldsBase)
  int baseValue = 0;
  // Not registered, so data cannot set it; it only shows that Double ran.
  int twice = 0;
  void Double(int v) { twice = 2 * v; }
};

// Holds one member for each kind of plain value the tests load. The members are public because the
// registration below takes their addresses.
class DataFields : public DataFieldsBase {
  ZEFRA_OBJECT(DataFields)
  signed char tiny = 0;
  unsigned char byte = 0;
  int count = 0;
  unsigned int positive = 0;
  float speed = 0;
  bool flag = false;
  std::string label;
  // Starts filled, so loading a null visibly clears it.
  std::optional<std::string> maybe = "set";
  Vector2 v2;
  Vector3 v3;
  Rect rect;
  Quaternion rotation;
  Color tint;
  Shade shade = Shade::Light;
  std::vector<int> numbers;
  // Takes no argument and returns a value, the opposite of Double, so both shapes of operation get
  // called by name.
  int Count() const { return count; }
};

ZEFRA_TYPE(DataFieldsBase, Object) {
  type.Field("baseValue", &DataFieldsBase::baseValue).Operation("Double", &DataFieldsBase::Double);
}

// The registered names are the YAML keys. baseValue is not repeated here, as lookups reach it
// through the base type.
ZEFRA_TYPE(DataFields, DataFieldsBase) {
  type.Field("tiny", &DataFields::tiny)
      .Field("byte", &DataFields::byte)
      .Field("count", &DataFields::count)
      .Field("positive", &DataFields::positive)
      .Field("speed", &DataFields::speed)
      .Field("flag", &DataFields::flag)
      .Field("label", &DataFields::label)
      .Field("maybe", &DataFields::maybe)
      .Field("v2", &DataFields::v2)
      .Field("v3", &DataFields::v3)
      .Field("rect", &DataFields::rect)
      .Field("rotation", &DataFields::rotation)
      .Field("tint", &DataFields::tint)
      .Field("shade", &DataFields::shade)
      .Field("numbers", &DataFields::numbers)
      .Operation("Count", &DataFields::Count);
}

namespace {

// The smallest context that plain fields need: only colours are resolved. A field that asks for a
// reference or an asset ends in a DataError naming its place.
class HexColours : public LoadContext {
 public:
  void ResolveReference(const DataNode& node, const TypeInfo&, std::function<void(Object*)>) override {
    node.Fail("no references here");
  }
  // There is no return statement, so this relies on Fail throwing.
  std::shared_ptr<Asset> LoadAsset(const DataNode& node, const TypeInfo&) override { node.Fail("no assets here"); }
  Color ParseColor(const DataNode& node) override {
    Color c;
    // The kind is tested first so that a list or map is never read as colour text.
    if (!node.IsScalar() || !Color::FromHex(node.scalar.c_str(), c)) node.Fail("bad colour");
    return c;
  }
};

// Applies the YAML entries to the object in file order. Fields that are not mentioned keep their
// values, and when an entry fails, those before it have already been stored.
void LoadInto(DataFields& object, const std::string& yaml) {
  DataNode data = ParseYaml(yaml, "Fields.yaml");
  HexColours context;
  for (const auto& [key, value] : data.entries) {
    const FieldInfo* field = object.Type().FindField(key);
    if (!field) value.Fail("unknown field " + key);
    // The loader expects a pointer to the class that declared the field. For baseValue that is
    // DataFieldsBase, not DataFields, hence the cast through the field's owner.
    field->load(field->owner->Cast(&object), value, context);
  }
}

TEST(Registry, FindsTypesFieldsAndOperationsThroughBases) {
  const TypeInfo* fields = TypeInfo::Find("DataFields");
  // Comparing addresses shows that the lookup yields the one shared TypeInfo and not a copy.
  ASSERT_EQ(fields, &DataFields::StaticType());
  EXPECT_TRUE(fields->IsA(DataFieldsBase::StaticType()));
  EXPECT_TRUE(fields->IsA(Object::StaticType()));
  // The relation runs one way: a base is not an instance of its derived type.
  EXPECT_FALSE(DataFieldsBase::StaticType().IsA(*fields));
  EXPECT_TRUE(fields->IsCreatable());
  EXPECT_FALSE(Object::StaticType().IsCreatable());
  ASSERT_NE(fields->FindField("baseValue"), nullptr);
  EXPECT_EQ(fields->FindField("baseValue")->owner, &DataFieldsBase::StaticType());
  EXPECT_EQ(fields->FindField("nothing"), nullptr);
  EXPECT_EQ(TypeInfo::Find("NoSuchType"), nullptr);
  // These types are registered by the engine, not by this test.
  for (const char* root :
       {"Object", "Component", "Behaviour", "Transform", "SceneObject", "Asset", "TextAsset", "Template"})
    EXPECT_NE(TypeInfo::Find(root), nullptr) << root;
  EXPECT_TRUE(TypeInfo::Find("Transform")->FindField("localPosition"));

  DataFields object;
  Value result;
  EXPECT_TRUE(CallByName(object, "Double", Value(21)));
  EXPECT_EQ(object.twice, 42);
  object.count = 7;
  // The empty braces pass an empty Value, as Count takes no argument.
  EXPECT_TRUE(CallByName(object, "Count", {}, &result));
  EXPECT_EQ(result, Value(7));
  EXPECT_FALSE(CallByName(object, "Nope"));
  // The kind follows from the int parameter of Double.
  EXPECT_EQ(fields->FindOperation("Double")->argumentKind, ValueKind::Int);
}

TEST(Registry, PlainFieldsLoad) {
  DataFields o;
  // tiny and byte sit at the edges of their ranges. The quotes around 007 keep it text with its
  // zeros, and three numbers for a rotation are Euler angles in degrees.
  LoadInto(o,
           "tiny: -128\nbyte: 255\ncount: 12\npositive: 7\nspeed: 2.5\nflag: true\nlabel: \"007\"\n"
           "maybe: ~\nv2: [1, 2]\nv3: [1, 2]\nrect: [0, 1, 20, 30]\nrotation: [0, 90, 0]\n"
           "tint: \"#FF7A8A\"\nshade: Dark\nnumbers: [3, 4, 5]\nbaseValue: 9\n");
  EXPECT_EQ(o.tiny, -128);
  EXPECT_EQ(o.byte, 255);
  EXPECT_EQ(o.count, 12);
  EXPECT_EQ(o.positive, 7u);
  EXPECT_FLOAT_EQ(o.speed, 2.5f);
  EXPECT_TRUE(o.flag);
  EXPECT_EQ(o.label, "007");
  EXPECT_FALSE(o.maybe.has_value());
  EXPECT_EQ(o.v2, (Vector2{1, 2}));
  // Two numbers are enough for a Vector3; z becomes 0.
  EXPECT_EQ(o.v3, (Vector3{1, 2, 0}));
  EXPECT_EQ(o.rect, (Rect{0, 1, 20, 30}));
  // Each pair of hex digits is divided by 255, so FF gives 1 and 7A gives 122/255. Without a
  // fourth pair alpha is 1.
  EXPECT_EQ(o.tint, (Color{1, 0x7A / 255.0f, 0x8A / 255.0f, 1}));
  EXPECT_EQ(o.shade, Shade::Dark);
  EXPECT_EQ(o.numbers, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(o.baseValue, 9);
  // Reuses the loaded object, so each value has to change: shade goes from Dark to Light by
  // number, and maybe from empty to text. Four numbers are a quaternion, scaled to unit length: w
  // = 2 / 2 = 1, the identity.
  LoadInto(o, "shade: 1\nrotation: [0, 0, 0, 2]\nmaybe: x\n");
  EXPECT_EQ(o.shade, Shade::Light);
  EXPECT_EQ(o.rotation, Quaternion::Identity());
  EXPECT_EQ(o.maybe, "x");
}

TEST(Registry, MalformedFieldValuesAreDataErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"\nbyte: 256\n", "Fields.yaml:2: the number 256 is out of range (0 to 255)"},
      {"tiny: -129\n", "out of range (-128 to 127)"},
      {"positive: -1\n", "out of range"},
      {"count: 3.5\n", "expected a whole number"},
      {"count: [1]\n", "expected a whole number, not a list"},
      {"speed: 1e39\n", "out of range"},
      {"flag: 1\n", "expected true or false"},
      {"label: [a]\n", "expected text"},
      {"v2: [1, 2, 3]\n", "expected [x, y], not 3 numbers"},
      {"v3: 5\n", "expected [x, y, z]"},
      {"rect: [1, 2]\n", "expected [x, y, width, height]"},
      {"rotation: [0, 0, 0, 0]\n", "must not be all zero"},
      {"tint: \"#GG0000\"\n", "bad colour"},
      {"shade: Grey\n", "unknown value 'Grey'; expected a number or one of: Light, Dark"},
      {"\n\nnumbers: [1, two]\n", "Fields.yaml:3: expected a whole number, not 'two'"},
  };
  for (const auto& [yaml, expected] : cases) {
    // A fresh object for each row keeps values from an earlier row out of the next.
    DataFields o;
    std::string error = ErrorOf([&] { LoadInto(o, yaml); });
    EXPECT_NE(error.find(expected), std::string::npos) << yaml << " gave: " << error;
  }
}

}  // namespace
}  // namespace engine
