/*
 * Writes values handed in by controls or code into one named variable of a state machine. The
 * typed senders pair their value with the variable kind it fits and pass it to Send, which writes
 * only when the kinds are equal; assets take a path of their own because they may go to several
 * kinds. The methods are also registered as named operations. A value without a fitting variable
 * is dropped silently.
 */
#include "app/actions/cFsmSender.h"

using engine::FsmVariableKind;
using engine::Value;

ZEFRA_TYPE(cFsmSender, cBehaviourEx) {
  type.Field("m_Target", &cFsmSender::m_Target)
      .Field("m_VariableName", &cFsmSender::m_VariableName)
      .Operation("SendFloat", &cFsmSender::SendFloat)
      .Operation("SendInteger", &cFsmSender::SendInteger)
      .Operation("SendBoolean", &cFsmSender::SendBoolean)
      .Operation("SendSceneObject", &cFsmSender::SendSceneObject)
      .Operation("SendString", &cFsmSender::SendString)
      .Operation("SendVector2", &cFsmSender::SendVector2)
      .Operation("SendVector3", &cFsmSender::SendVector3)
      .Operation("SendColor", &cFsmSender::SendColor)
      .Operation("SendRect", &cFsmSender::SendRect)
      .Operation("SendMaterial", &cFsmSender::SendMaterial)
      .Operation("SendTexture", &cFsmSender::SendTexture)
      .Operation("SendQuaternion", &cFsmSender::SendQuaternion)
      // By name the value arrives as it is: an asset (a material, a texture) goes to the asset form,
      // so that material and texture variables are reachable from controls too; scene data names
      // objects and components.
      .Operation("SendObject", engine::ValueKind::Object, [](cFsmSender& self, const Value& value) {
        // SendObject has two overloads, so its plain address would be ambiguous in the
        // registration; this function picks one by the type the value holds.
        if (value.Is<std::shared_ptr<engine::Asset>>())
          self.SendObject(value.As<std::shared_ptr<engine::Asset>>());
        else
          self.SendObject(value.As<engine::Ref<engine::Object>>());
      });
}

// Looks the variable up for each send and keeps no pointer, so a new m_Target or m_VariableName
// counts from the next send on. The result is null without a target, and callers must test it.
engine::FsmVariable* cFsmSender::Variable() const {
  if (!m_Target) return nullptr;
  return m_Target->FindVariable(m_VariableName);
}

void cFsmSender::Send(FsmVariableKind kind, const Value& value) {
  engine::FsmVariable* variable = Variable();
  // Nothing is converted: SendInteger(3) leaves a Float variable as it was.
  if (variable && variable->Kind() == kind) variable->Set(value);
}

void cFsmSender::SendFloat(float value) { Send(FsmVariableKind::Float, Value(value)); }
void cFsmSender::SendInteger(int value) { Send(FsmVariableKind::Int, Value(value)); }
void cFsmSender::SendBoolean(bool value) { Send(FsmVariableKind::Bool, Value(value)); }
void cFsmSender::SendSceneObject(engine::Ref<engine::SceneObject> value) {
  Send(FsmVariableKind::SceneObject, Value(value));
}
void cFsmSender::SendString(std::string value) { Send(FsmVariableKind::String, Value(std::move(value))); }
void cFsmSender::SendVector2(engine::Vector2 value) { Send(FsmVariableKind::Vector2, Value(value)); }
void cFsmSender::SendVector3(engine::Vector3 value) { Send(FsmVariableKind::Vector3, Value(value)); }
void cFsmSender::SendColor(engine::Color value) { Send(FsmVariableKind::Color, Value(value)); }
void cFsmSender::SendRect(engine::Rect value) { Send(FsmVariableKind::Rect, Value(value)); }
void cFsmSender::SendMaterial(std::shared_ptr<engine::Material> value) {
  Send(FsmVariableKind::Material, Value(std::move(value)));
}
void cFsmSender::SendTexture(std::shared_ptr<engine::Texture> value) {
  Send(FsmVariableKind::Texture, Value(std::move(value)));
}
void cFsmSender::SendQuaternion(engine::Quaternion value) { Send(FsmVariableKind::Quaternion, Value(value)); }

// Reaches variables of kind Object only. A scene object meant for a SceneObject variable has to go
// through SendSceneObject.
void cFsmSender::SendObject(engine::Ref<engine::Object> value) { Send(FsmVariableKind::Object, Value(value)); }

void cFsmSender::SendObject(std::shared_ptr<engine::Asset> value) {
  engine::FsmVariable* variable = Variable();
  if (!variable) return;
  const FsmVariableKind kind = variable->Kind();
  // Send compares with a single kind, so the lookup and the test for the three accepted kinds are
  // done here. The variable's kind decides, and a Float or String variable, for example, keeps its
  // value.
  if (kind == FsmVariableKind::Object || kind == FsmVariableKind::Material || kind == FsmVariableKind::Texture)
    variable->Set(Value(std::move(value)));
}
