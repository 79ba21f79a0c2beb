#pragma once
// Snapshots every variable of every state machine on its object when it is created, and writes the
// snapshots back when it is disabled (with m_ResetOnDisable) or when Exec is called, so that a screen
// switched off and on again starts from its first values. Machines or variables added later are not
// covered; a snapshot whose machine or variable is gone is skipped.
#include <optional>
#include <string>
#include <vector>

#include "app/frame/cBehaviourEx.h"
#include "engine/fsm/StateMachine.h"

class cFsmVariableResetter : public cBehaviourEx {
  ZEFRA_OBJECT(cFsmVariableResetter)

  // One variable's snapshot: plain values are copied, objects and assets kept by reference.
  class cInfo {
   public:
    cInfo(engine::StateMachine& machine, engine::FsmVariable& variable);
    // Writes the snapshot back.
    void Reset() const;

    engine::FsmVariable* Variables() const;  // null once its machine or the variable is gone
    const std::optional<engine::Value>& DefaultValue() const { return m_DefaultValue; }

   private:
    engine::Ref<engine::StateMachine> m_Machine;
    engine::FsmVariable* m_Variable = nullptr;
    std::string m_Name;
    engine::FsmVariableKind m_Kind;
    std::optional<engine::Value> m_DefaultValue;
  };

  bool m_ResetOnDisable = true;
  std::vector<cInfo> m_Variables;

  // Restores every snapshot, in order.
  void Exec();

 protected:
  void OnCreate() override;
  void OnDeactivate() override;
};
