#pragma once
// Components that play one sound through the sound manager when something happens to their object.
//
// cUiSound is the shared base: it plays on the interface event named by its trigger (only that
// event is claimed, so a click sound does not take drags away from a scroll view above it), when its
// object has no button or the button is interactable. cPlaySound and cActivePlaySound play a copy of
// a template object (m_UseData) or a sound by name; a name that the manager has no template for is
// requested from its content package and played on arrival. cActivePlaySound also plays whenever it
// is enabled. cPlayBGM plays as background music, always looping. AnimePlaySe is called by
// animation events with the number of a built-in SE template.
//
// A component keeps the id of its last sound; once the manager has released it, the id is ignored.
// Main thread only.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/frame/cBehaviourEx.h"
#include "app/frame/qbzDefine.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Events.h"

class cUiSound : public cBehaviourEx, public engine::IInterfaceEventsHandler {
  ZEFRA_OBJECT(cUiSound)

  using eTrigger = Library::Common::qbzDefine::eTrigger;

  // Listeners of the sound id, raised after every start; removed by the id Add answers.
  class cPlayCallBack {
   public:
    int Add(std::function<void(int)> listener);
    void Remove(int id);
    void Clear() { m_Listeners.clear(); }
    int Count() const { return static_cast<int>(m_Listeners.size()); }
    void Invoke(int soundId) const;

   private:
    std::vector<std::pair<int, std::function<void(int)>>> m_Listeners;
    int m_NextId = 0;
  };

  bool m_UseData = false;                        // true: a copy of m_SoundData; false: by m_SoundName
  engine::Ref<engine::AudioSource> m_SoundData;  // template object of the sound
  std::string m_ContentPackageName;              // package that holds m_SoundName
  std::string m_SoundName;                       // asset name in the package; the registered template's name
  eTrigger m_Trigger = eTrigger::Click;
  float m_Volume = 1;  // 0..1
  float m_Pitch = 1;   // -3..3
  float m_Delay = 0;   // seconds, at least 0
  int m_SoundId = -1;  // the last sound started
  cPlayCallBack m_OnPlayEvent;

  void SetContentPackageName(std::string name) { m_ContentPackageName = std::move(name); }
  void SetSoundName(std::string name) { m_SoundName = std::move(name); }
  eTrigger Trigger() const { return m_Trigger; }
  void SetTrigger(eTrigger trigger) { m_Trigger = trigger; }
  float Volume() const { return m_Volume; }
  void SetVolume(float volume);          // clamped, and applied to the playing sound
  void SetRegisterVolume(float volume);  // clamped, for the next start
  float Pitch() const { return m_Pitch; }
  void SetPitch(float pitch);
  void SetRegisterPitch(float pitch);
  float Delay() const { return m_Delay; }
  void SetDelay(float delay);
  // Enabled, and the object has no button or an interactable one.
  bool CanPlay() const;

  void PlayWithCheck(eTrigger trigger);
  void Stop();
  void Pause();
  void Resume();
  void CallPlayEvent();
  void ClearPlayEvent() { m_OnPlayEvent.Clear(); }
  std::vector<int> SetPlayEvent(const std::vector<std::function<void(int)>>& callbacks);
  std::vector<int> AddPlayEvent(const std::vector<std::function<void(int)>>& callbacks);
  void RemovePlayEvent(const std::vector<int>& ids);

  bool Notify(engine::Ref<cBehaviourEx> subject) override;
  virtual void Play() = 0;

  // The interface events.
  bool HandlesEvent(engine::EventType type) const override;
  void OnPointerEnter(engine::PointerEventData&) override { OnEvent(eTrigger::HoverEnter); }
  void OnPointerExit(engine::PointerEventData&) override { OnEvent(eTrigger::HoverLeave); }
  void OnPointerDown(engine::PointerEventData&) override { OnEvent(eTrigger::PressDown); }
  void OnPointerUp(engine::PointerEventData&) override { OnEvent(eTrigger::PressUp); }
  void OnPointerClick(engine::PointerEventData&) override { OnEvent(eTrigger::Click); }
  void OnMove(engine::AxisEventData&) override { OnEvent(eTrigger::Move); }
  void OnSelect(engine::EventData&) override { OnEvent(eTrigger::SelectEnter); }
  void OnDeselect(engine::EventData&) override { OnEvent(eTrigger::SelectLeave); }
  void OnUpdateSelected(engine::EventData&) override { OnEvent(eTrigger::Select); }
  void OnSubmit(engine::EventData&) override { OnEvent(eTrigger::Submit); }
  void OnCancel(engine::EventData&) override { OnEvent(eTrigger::Cancel); }
  void OnBeginDrag(engine::PointerEventData&) override { OnEvent(eTrigger::DragEnter); }
  void OnEndDrag(engine::PointerEventData&) override { OnEvent(eTrigger::DragLeave); }
  void OnDrag(engine::PointerEventData&) override { OnEvent(eTrigger::DragOver); }
  void OnDrop(engine::PointerEventData&) override { OnEvent(eTrigger::DragDrop); }
  void OnScroll(engine::PointerEventData&) override { OnEvent(eTrigger::Scroll); }

 protected:
  void OnEvent(eTrigger trigger) { PlayWithCheck(trigger); }
};

// Plays a package sound or a template copy, with its loop flag; can destroy its own object once its
// sound is released.
class cPlaySound : public cUiSound {
  ZEFRA_OBJECT(cPlaySound)

  bool m_Loop = false;
  bool IsFinishedDestroy = false;  // destroy this object when the manager releases the sound

  bool IsLoop() const { return m_Loop; }
  void SetIsLoop(bool loop);  // stored, and applied to the playing sound
  void SetIsRegisterLoop(bool loop) { m_Loop = loop; }

  void Play() override;
  bool Notify(engine::Ref<cBehaviourEx> subject) override;

 protected:
  // Starts the sound by copy or by name, then applies pitch, loop and volume.
  void StartSound();
};

// A cPlaySound that also plays each time it is enabled.
class cActivePlaySound : public cPlaySound {
  ZEFRA_OBJECT(cActivePlaySound)

 protected:
  void OnActivate() override;
};

// Plays its sound as background music, cross-fading over m_FadeTime seconds.
class cPlayBGM : public cUiSound {
  ZEFRA_OBJECT(cPlayBGM)

  float m_FadeTime = 0.5f;
  float FadeTime() const { return m_FadeTime; }
  void SetFadeTime(float seconds);

  void Play() override;
};

// Called by animation events: plays the built-in "Template/Audio/SE/se<number>" and fades it out.
class AnimePlaySe : public engine::Behaviour {
  ZEFRA_OBJECT(AnimePlaySe)

  int playSeIndex = -1;  // the id of the last sound

  void OnAnimePlaySe(int number);
  // 0.5 s to silence on the last sound.
  void OnAnimePlayFade();
};
