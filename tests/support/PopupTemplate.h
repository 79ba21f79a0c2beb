#pragma once
// A bare general-purpose popup for tests of what opens popups: the parts the shared handling
// fills (caption, body, two buttons with labels, close button) and a machine that plays the
// opening and the closing at once, as the real presentation does at its end.
namespace test {

inline constexpr const char* kPopupTemplate = R"(
object:
  name: Popup
  components:
    - type: RectTransform
    - type: cPopup
      m_Frame: ./Frame#RectTransform
      m_Caption: {m_Data: ./Frame/Caption}
      m_Message: {m_Data: ./Frame/Body}
      m_LeftButton: {m_Data: ./Frame/Left, m_ButtonObj: ./Frame/Left/Label#cText}
      m_RightButton: {m_Data: ./Frame/Right, m_ButtonObj: ./Frame/Right/Label#cText}
      m_CloseButton: {m_Data: ./Frame/Close}
    - type: StateMachine
      graph:
        start: Idle
        globalTransitions: {SCALE_FADE: Opening, MOMENT: Opening, SWITCH_1: Closing}
        states:
          Idle: {}
          Opening:
            actions:
              - {type: CallOperation, operation: OnOpen}
              - {type: CallOperation, operation: OnOpend}
            transitions: {FINISHED: Idle}
          Closing:
            actions:
              - {type: CallOperation, operation: OnClose}
              - {type: CallOperation, operation: OnClosed}
            transitions: {FINISHED: Idle}
  children:
    - name: Frame
      components: [{type: RectTransform}]
      children:
        - name: Caption
          components: [{type: RectTransform}, {type: Text}, {type: cText}]
        - name: Body
          components: [{type: RectTransform}, {type: Text}, {type: cText}]
        - name: Left
          components: [{type: RectTransform}, {type: Image}, {type: Button}]
          children:
            - name: Label
              components: [{type: RectTransform}, {type: Text}, {type: cText}]
        - name: Right
          components: [{type: RectTransform}, {type: Image}, {type: Button}]
          children:
            - name: Label
              components: [{type: RectTransform}, {type: Text}, {type: cText}]
        - name: Close
          components: [{type: RectTransform}, {type: Image}, {type: Button}]
)";

}  // namespace test
