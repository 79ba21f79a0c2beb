#pragma once
// Writes a value into one named variable of one state machine; scene data binds the Send operations
// to controls' events ({target: ./#cFsmSender, call: SendFloat}). A send does nothing without a
// machine, without a variable of that name, or when the variable is of another kind (ints are not
// floats here).
#include <memory>
#include <string>

#include "app/frame/cBehaviourEx.h"
#include "engine/core/Asset.h"
#include "engine/fsm/StateMachine.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

class cFsmSender : public cBehaviourEx {
  ZEFRA_OBJECT(cFsmSender)
  engine::Ref<engine::StateMachine> m_Target;
  std::string m_VariableName;

  // The variable named m_VariableName in m_Target, any kind; null without either.
  engine::FsmVariable* Variable() const;

  void SendFloat(float value);
  void SendInteger(int value);
  void SendBoolean(bool value);
  void SendSceneObject(engine::Ref<engine::SceneObject> value);
  void SendString(std::string value);
  void SendVector2(engine::Vector2 value);
  void SendVector3(engine::Vector3 value);
  void SendColor(engine::Color value);
  void SendRect(engine::Rect value);
  void SendMaterial(std::shared_ptr<engine::Material> value);
  void SendTexture(std::shared_ptr<engine::Texture> value);
  void SendQuaternion(engine::Quaternion value);
  // Any engine object into an object variable; an asset also into a material or texture variable of
  // its own asset type. "SendObject" by name takes either, by what the value holds.
  void SendObject(engine::Ref<engine::Object> value);
  void SendObject(std::shared_ptr<engine::Asset> value);

 private:
  void Send(engine::FsmVariableKind kind, const engine::Value& value);
};
