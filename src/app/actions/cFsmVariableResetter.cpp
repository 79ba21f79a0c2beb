/*
 * Keeps a list of cInfo records, one for each variable found, and writes their values back on
 * request. OnCreate fills the list, and both Exec and OnDeactivate restore through cInfo::Reset,
 * which first asks Variables() whether the target still exists.
 */
#include "app/actions/cFsmVariableResetter.h"

#include <algorithm>

ZEFRA_TYPE(cFsmVariableResetter, cBehaviourEx) {
  type.Field("m_ResetOnDisable", &cFsmVariableResetter::m_ResetOnDisable)
      .Operation("Exec", &cFsmVariableResetter::Exec);
}

cFsmVariableResetter::cInfo::cInfo(engine::StateMachine& machine, engine::FsmVariable& variable)
    : m_Machine(&machine),
      m_Variable(&variable),
      m_Name(variable.Name()),
      m_Kind(variable.Kind()),
      m_DefaultValue(variable.Get()) {}

// The variable is used only while its machine still holds that very variable with the same name and
// kind: a graph loaded again replaces its variables.
engine::FsmVariable* cFsmVariableResetter::cInfo::Variables() const {
  if (!m_Machine || !m_Variable) return nullptr;
  const auto& all = m_Machine->Variables().All();
  // m_Variable is a bare pointer that may outlive its variable, so only its address is compared
  // here. Kind() and Name() may be read through it only once the machine is known to hold it.
  const bool held = std::any_of(all.begin(), all.end(), [&](const auto& v) { return v.get() == m_Variable; });
  if (!held || m_Variable->Kind() != m_Kind || m_Variable->Name() != m_Name) return nullptr;
  return m_Variable;
}

void cFsmVariableResetter::cInfo::Reset() const {
  engine::FsmVariable* variable = Variables();
  if (variable && m_DefaultValue) variable->Set(*m_DefaultValue);
}

void cFsmVariableResetter::OnCreate() {
  cBehaviourEx::OnCreate();
  // Starting from an empty list keeps a repeated OnCreate from storing a variable twice.
  m_Variables.clear();
  for (auto& machine : sceneObject().GetComponents<engine::StateMachine>()) {
    if (!machine) continue;
    for (const auto& variable : machine->Variables().All())
      if (variable) m_Variables.emplace_back(*machine, *variable);
  }
}

void cFsmVariableResetter::Exec() {
  for (const cInfo& info : m_Variables) info.Reset();
}

void cFsmVariableResetter::OnDeactivate() {
  cBehaviourEx::OnDeactivate();
  if (m_ResetOnDisable) Exec();
}
