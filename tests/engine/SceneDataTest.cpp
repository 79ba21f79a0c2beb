// Scene data into objects: errors with file and line, template includes, references in copies and
// call lists bound in data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Internal.h"
#include "engine/core/Template.h"
#include "support/TestHost.h"

namespace engine {

// A behaviour with one field for each kind of value these tests set from data: number, text,
// colour, references and a call list. The fields after onFire are not registered below; they only
// record what ran, for the tests to read.
class DataProbe : public Behaviour {
  ZEFRA_OBJECT(DataProbe)
  int count = 0;
  std::string label;
  Color tint;
  Ref<DataProbe> other;
  Ref<SceneObject> target;
  CallList onFire;
  int fired = 0;
  int lastArgument = 0;
  bool otherSetAtCreate = false;
  void Fire() { ++fired; }
  // Adds into the same counter as Fire, so one total shows which calls of a list ran, while
  // lastArgument shows which came last.
  void Add(int value) {
    fired += value;
    lastArgument = value;
  }

 protected:
  // Sampled here because a reference filled in after creation would look the same to a test that
  // only reads it later.
  void OnCreate() override { otherSetAtCreate = static_cast<bool>(other); }
};

// These names are the keys and calls that the YAML uses. Order matters for count: the
// unknown-field case expects it straight after enabled in the list that the error prints.
ZEFRA_TYPE(DataProbe, Behaviour) {
  type.Field("count", &DataProbe::count)
      .Field("label", &DataProbe::label)
      .Field("tint", &DataProbe::tint)
      .Field("other", &DataProbe::other)
      .Field("target", &DataProbe::target)
      .Field("onFire", &DataProbe::onFire)
      .Operation("Fire", &DataProbe::Fire)
      .Operation("Add", &DataProbe::Add);
}

namespace {

namespace fs = std::filesystem;

// A folder of fixture assets, searched after the source tree's assets/.
class SceneData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One folder serves the whole suite; the process id in its name keeps test processes that run
    // at the same time from sharing it.
    folder_ =
        new std::string((fs::temp_directory_path() / ("zefra-scene-data-" + std::to_string(::getpid()))).string());
    // Button and Label refer to each other, so a copy can be checked in both directions for
    // references that stay inside it.
    Write("Template/DataTest/Button.yaml",
          "object:\n"
          "  name: Button\n"
          "  components:\n"
          "    - type: DataProbe\n"
          "      count: 1\n"
          "      other: ./Label#DataProbe\n"
          "  children:\n"
          "    - name: Label\n"
          "      components:\n"
          "        - type: DataProbe\n"
          "          label: OK\n"
          "          other: ..#DataProbe\n");
    // Includes Button and overrides two fields of its Label, which gives the scene test a middle
    // layer between the template and the scene.
    Write("Template/DataTest/Panel.yaml",
          "object:\n"
          "  name: Panel\n"
          "  children:\n"
          "    - template: Template/DataTest/Button\n"
          "      overrides:\n"
          "        \"Label#DataProbe\": {label: Inner, count: 3}\n");
    Write("Template/DataTest/Broken.yaml", "object:\n  name: [Broken\n  components: []\n");
    Write("Template/DataTest/Escape.yaml",
          "object:\n  name: Escape\n  components:\n    - type: DataProbe\n      target: ../Outside\n");
  }
  static void TearDownTestSuite() {
    // The folder goes first, since its path is read from the string freed next.
    fs::remove_all(*folder_);
    delete folder_;
  }
  static void Write(const std::string& path, const std::string& text) {
    fs::path file = fs::path(*folder_) / path;
    // Asset paths hold subfolders, and opening a file for writing does not create them.
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk when Write
    // returns.
    std::ofstream(file) << text;
  }

  // Builds detached roots, then adopts them into the active scene, so host_.Start() must have been
  // called. The roots come back in the order of the data, which the tests index by. The file name
  // given to the parser is only a label for errors.
  std::vector<Ref<SceneObject>> Build(const std::string& yaml) {
    auto roots = internal::BuildScene(ParseYaml(yaml, "Scenes/Test.yaml"));
    return internal::Adopt(*SceneManager::ActiveScene(), std::move(roots), nullptr, false);
  }
  // An empty path means the object itself. The lookup is dereferenced unchecked, so the path must
  // exist and its object must hold a DataProbe.
  static DataProbe& Probe(const Ref<SceneObject>& object, std::string_view path = {}) {
    const SceneObject* o = path.empty() ? object.get() : &object->transform().Find(path)->sceneObject();
    return *o->GetComponent<DataProbe>();
  }

  static std::string* folder_;
  // Built anew for each test, after SetUpTestSuite has set folder_, so the dereference has a
  // string to read.
  test::TestHost host_{*folder_};
};

std::string* SceneData::folder_ = nullptr;

TEST_F(SceneData, MalformedDataNamesFileAndLine) {
  host_.Start();
  // The line marked "#<" is the one the error must name.
  struct Case {
    const char* yaml;
    const char* message;
    // Cases about an error inside an included template name that template's file instead, with the
    // line number already in the text.
    const char* file = "Scenes/Test.yaml";
  };
  // An empty message matches any text, so those cases check only the file and line and leave the
  // wording to the YAML parser. The cases cover component types, field values, references, call
  // lists, object keys, templates and overrides.
  const Case cases[] = {
      {"objects:\n  - name: A\n    components:\n      - type: Nope  #<\n", "unknown component type 'Nope'"},
      {"objects:\n  - name: A\n    components:\n      - type: Transform\n      - type: Transform  #<\n",
       "a transform type must be the object's first component"},
      {"objects:\n  - name: A\n    components:\n      - type: DataProbe\n        bogus: 1  #<\n",
       "unknown field 'bogus' of DataProbe (fields: enabled, count,"},
      {"objects:\n  - name: A\n    components:\n      - type: DataProbe\n        count: [1, 2]  #<\n",
       "expected a whole number, not a list"},
      {"objects:\n  - name: A\n    components:\n      - type: DataProbe\n        tint: mauve  #<\n",
       "unknown colour 'mauve'"},
      {"objects:\n  - name: A\n    components:\n      - type: DataProbe\n        tint: \"#12345\"  #<\n", "bad colour"},
      {"objects:\n  - name: A\n    components:\n      - type: DataProbe\n        other: /A/Missing#DataProbe  #<\n",
       "no object 'Missing' under /A"},
      {"objects:\n  - name: A\n    components:\n      - type: DataProbe\n        target: /Nowhere  #<\n",
       "no root object 'Nowhere'"},
      {"objects:\n  - name: A\n    components:\n      - type: DataProbe\n        target: ../..  #<\n",
       "above the root objects"},
      {"objects:\n  - name: A\n    components:\n      - type: DataProbe\n        other: \"#Transform\"  #<\n",
       "is a Transform, not a DataProbe"},
      {"objects:\n  - name: A\n    components:\n      - type: DataProbe\n        other: \"#Nothing\"  #<\n",
       "unknown type 'Nothing'"},
      {"objects:\n  - name: A\n    components:\n      - type: DataProbe\n        onFire:\n"
       "          - {target: /A, call: Explode}  #<\n",
       "no operation 'Explode' on /A"},
      {"objects:\n  - name: A\n    components:\n      - type: DataProbe\n        onFire:\n"
       "          - {target: /A, call: Fire, arg: 2}  #<\n",
       "the operation 'Fire' takes no argument"},
      {"objects:\n  - name: A\n    components:\n      - type: DataProbe\n        onFire:\n"
       "          - {target: /A, call: Add, arg: two}  #<\n",
       "expected a whole number, not 'two'"},
      {"objects:\n  - name: A\n    layer: Sky  #<\n", "unknown layer 'Sky'"},
      {"objects:\n  - name: A\n    colour: red  #<\n", "unknown key 'colour' of an object"},
      {"objects:\n  - components: []  #<\n", "an object needs a name"},
      {"objects:\n  - name: A\n    template: Template/DataTest/None  #<\n", "no template 'Template/DataTest/None'"},
      {"objects:\n  - name: A\n    template: ../Secrets  #<\n", "refused template path"},
      {"objects:\n  - name: A\n    template: Template/DataTest/Broken\n", "", "Template/DataTest/Broken.yaml:3:"},
      {"objects:\n  - name: A\n    template: Template/DataTest/Escape\n", "the path leaves the template's own objects",
       "Template/DataTest/Escape.yaml:5:"},
      {"objects:\n  - name: A\n    template: Template/DataTest/Button\n    overrides:\n"
       "      \"Nothing#DataProbe\": {count: 2}  #<\n",
       "the override 'Nothing#DataProbe' matches nothing"},
      {"objects:\n  - name: A\n    template: Template/DataTest/Button\n    overrides:\n"
       "      \"Label#DataProbe\": {volume: 2}  #<\n",
       "unknown field 'volume' of DataProbe"},
      {"objects:\n  - name: A\n    components: [{type: DataProbe}]\n  - name: [B\n", "", "Scenes/Test.yaml:5: "},
  };
  for (const auto& c : cases) {
    std::string yaml = c.yaml;
    std::string prefix = c.file;  // "file:line: "
    // The line is the count of newlines before the marker plus one: in the first case three come
    // before it, giving "Scenes/Test.yaml:4: ". The marker follows a space, so YAML reads it as a
    // comment and it does not change the data. Without a marker the prefix stays as the case gave
    // it.
    if (auto marker = yaml.find("#<"); marker != std::string::npos)
      prefix += ":" + std::to_string(std::count(yaml.begin(), yaml.begin() + marker, '\n') + 1) + ": ";
    // Kept when nothing is thrown. It starts with no expected prefix, so data that is wrongly
    // accepted fails its case.
    std::string error = "(no error)";
    try {
      // The built roots are dropped without being adopted, so no case leaves objects in the scene
      // for the next.
      internal::BuildScene(ParseYaml(yaml, "Scenes/Test.yaml"));
    } catch (const DataError& e) {
      error = e.what();
    }
    // A failed case does not stop the loop, so one run lists every case that is off, each with its
    // YAML.
    EXPECT_TRUE(error.starts_with(prefix) && error.find(c.message) != std::string::npos)
        << yaml << "\nexpected: " << prefix << "..." << c.message << "\ngave: " << error;
  }
}

TEST_F(SceneData, TemplateIncludesWithOverrides) {
  host_.Start();
  // Override keys are paths from the included object, with "." for the object itself; a "#" part
  // picks a component, and a key without one sets the object's own keys, such as active.
  auto roots = Build(
      "objects:\n"
      "  - name: Canvas\n"
      "    layer: UI\n"
      "    children:\n"
      "      - name: Start\n"
      "        template: Template/DataTest/Button\n"
      "        overrides:\n"
      "          \".#DataProbe\": {count: 5, target: /Canvas, tint: coral}\n"
      "          \"Label#DataProbe\": {label: Go}\n"
      "          \"Label\": {active: false}\n"
      "      - name: P\n"
      "        template: Template/DataTest/Panel\n"
      "        overrides:\n"
      "          \"Button/Label#DataProbe\": {label: Outer}\n");
  ASSERT_EQ(roots.size(), 1u);
  Ref<SceneObject> canvas = roots[0];
  EXPECT_EQ(canvas->layer, 5);
  Transform* start = canvas->transform().Find("Start");
  // Stops here on a failed include, because the Probe calls below would dereference a null
  // transform.
  ASSERT_NE(start, nullptr);
  DataProbe& button = Probe(canvas, "Start");
  EXPECT_EQ(button.count, 5);
  EXPECT_EQ(button.target.get(), canvas.get());  // written in the scene: resolved in the scene
  EXPECT_EQ(button.tint, (Color{1, 0x7A / 255.0f, 0x8A / 255.0f, 1}));
  DataProbe& label = Probe(canvas, "Start/Label");
  EXPECT_EQ(label.label, "Go");
  // The lookup above still reached Label although it is inactive: Transform::Find does not skip
  // inactive children.
  EXPECT_FALSE(label.sceneObject().ActiveSelf());
  EXPECT_EQ(button.other.get(), &label);  // the template's own references stay in this copy
  EXPECT_EQ(label.other.get(), &button);
  EXPECT_TRUE(button.otherSetAtCreate);

  // A template inside a template: the outermost override wins, the inner one stays where not overridden.
  DataProbe& nested = Probe(canvas, "P/Button/Label");
  // Three layers set this label: OK in Button, Inner in Panel, Outer in the scene. The scene
  // leaves count alone, so the next check finds Panel's 3.
  EXPECT_EQ(nested.label, "Outer");
  EXPECT_EQ(nested.count, 3);
  EXPECT_EQ(Probe(canvas, "P/Button").other.get(), &nested);
}

TEST_F(SceneData, CopiesPointIntoThemselves) {
  host_.Start();
  auto button = Resources::Load<Template>("Template/DataTest/Button");
  ASSERT_TRUE(button);
  Ref<SceneObject> first = SceneObject::Instantiate(*button);
  Ref<SceneObject> second = SceneObject::Instantiate(*button);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->name, "Button(Clone)");
  // Compared by address, since the two copies hold equal values and only the pointer tells whose
  // Label it is.
  EXPECT_EQ(Probe(first).other.get(), &Probe(first, "Label"));
  EXPECT_EQ(Probe(second).other.get(), &Probe(second, "Label"));
  EXPECT_TRUE(Probe(second).otherSetAtCreate);

  // A copy of a live tree: references inside go to the copy, those outside stay, flags are kept.
  Probe(first).target = second;
  // The template file says 1, so finding 9 in the copy proves that it was taken from the live
  // object and not from the template.
  Probe(first).count = 9;
  Probe(first, "Label").sceneObject().SetActive(false);
  first->transform().SetLocalPosition({1, 2, 3});
  Ref<SceneObject> copy = SceneObject::Instantiate(*first);
  ASSERT_TRUE(copy);
  // The suffix is added to the source's current name, which already carries one from the template
  // copy.
  EXPECT_EQ(copy->name, "Button(Clone)(Clone)");
  DataProbe& copied = Probe(copy);
  EXPECT_EQ(copied.count, 9);
  EXPECT_EQ(copied.other.get(), &Probe(copy, "Label"));
  EXPECT_EQ(Probe(copy, "Label").other.get(), &copied);
  // second is outside the copied tree, so the copy shares this target with first.
  EXPECT_EQ(copied.target.get(), second.get());
  EXPECT_TRUE(copied.otherSetAtCreate);
  EXPECT_FALSE(Probe(copy, "Label").sceneObject().ActiveSelf());
  EXPECT_EQ(copy->transform().LocalPosition(), (Vector3{1, 2, 3}));
}

TEST_F(SceneData, CallListsBoundInDataInvokeOperations) {
  host_.Start();
  // The three entries cover an operation that takes no argument, an argument fixed in data, and
  // one left to the caller. A target may name an object or, after "#", one of its components.
  auto roots = Build(
      "objects:\n"
      "  - name: Host\n"
      "    components:\n"
      "      - type: DataProbe\n"
      "        onFire:\n"
      "          - {target: /Sink, call: Fire}\n"
      "          - {target: \"/Sink#DataProbe\", call: Add, arg: 4}\n"
      "          - {target: /Sink, call: Add}\n"
      "  - name: Sink\n"
      "    components: [{type: DataProbe}]\n");
  ASSERT_EQ(roots.size(), 2u);
  DataProbe& host = Probe(roots[0]);
  DataProbe& sink = Probe(roots[1]);
  ASSERT_EQ(host.onFire.entries.size(), 3u);
  // Fire brings fired to 1, Add with its own 4 to 5, and Add with the caller's 10 to 15. Entries
  // run in list order, so lastArgument ends at 10.
  host.onFire.Invoke(Value(10));  // entries without an argument get the caller's
  EXPECT_EQ(sink.fired, 1 + 4 + 10);
  EXPECT_EQ(sink.lastArgument, 10);

  // The host's entries still name Sink after this. The sink reference must not be read from here
  // on.
  Object::DestroyNow(roots[1]);
  host.onFire.Invoke(Value(1));  // a target that is gone is skipped
}

TEST_F(SceneData, BrokenTemplateInstantiatesNothing) {
  host_.Start();
  // Filled by hand instead of loaded, so the bad data first meets the builder inside Instantiate.
  Template broken;
  broken.data = std::make_shared<DataNode>(
      ParseYaml("object:\n  name: X\n  components: [{type: Nope}]\n", "Template/DataTest/Inline.yaml"));
  // The same mistake makes BuildScene throw a DataError; Instantiate reports it as one logged
  // error and returns an empty Ref.
  host_.ExpectErrors(1);
  EXPECT_FALSE(SceneObject::Instantiate(broken));
}

}  // namespace
}  // namespace engine
