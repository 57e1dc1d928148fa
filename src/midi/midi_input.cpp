#include "midi/midi_input.h"

#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "midi/jack_probe.h"
#include "midi/midi_input_backend.h"
#include "midi/port_text.h"

#ifdef ZAN_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif
#ifdef ZAN_HAVE_JACK
#include <jack/jack.h>
#include <jack/midiport.h>
#endif

namespace zan::midi {

namespace {

constexpr const char *kClientName = "ZAN Midi Piano";
constexpr const char *kPortName = "in";

bool IsThrough(const std::string &name) {
  return Lowered(name).find("midi through") != std::string::npos;
}

// The installed factory (InstallInputBackends); empty: the MIDI systems' own.
InputBackendFactory installedBackends;

}  // namespace

void InstallInputBackends(InputBackendFactory factory) { installedBackends = std::move(factory); }

namespace {

#ifdef ZAN_HAVE_ALSA
// ALSA sequencer: RtMidi receives on its own thread (and turns sequencer events back into
// bytes); the sequencer library itself finds our port and makes the connections, which
// RtMidi cannot do for more than one source.
class AlsaBackend final : public InputBackend {
 public:
  static bool Available() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

  static std::unique_ptr<AlsaBackend> Open(MidiInput *input) {
    if (!Available()) return nullptr;
    auto backend = std::unique_ptr<AlsaBackend>(new AlsaBackend(input));
    if (!backend->start()) return nullptr;
    return backend;
  }

  // The sources on the sequencer, for listing without opening an input.
  static std::vector<Source> List() {
    std::vector<Source> list;
    if (!Available()) return list;
    snd_seq_t *seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) return list;
    ForEachPort(seq, [&](snd_seq_client_info_t *client, snd_seq_port_info_t *port) {
      const unsigned caps = snd_seq_port_info_get_capability(port);
      if (IsOwnClient(client)) return;
      if ((caps & (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)) !=
              (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ) ||
          (caps & SND_SEQ_PORT_CAP_NO_EXPORT))
        return;
      const std::string name = std::string(snd_seq_client_info_get_name(client)) + ":" +
                               snd_seq_port_info_get_name(port);
      const bool hardware =
          (snd_seq_port_info_get_type(port) & SND_SEQ_PORT_TYPE_HARDWARE) && !IsThrough(name);
      list.push_back({name, hardware});
    });
    snd_seq_close(seq);
    return list;
  }

  ~AlsaBackend() override {
    if (in_) {
      try {
        in_->closePort();
      } catch (const std::exception &) {
      }
    }
    in_.reset();
    if (seq_) snd_seq_close(seq_);
  }

  std::string portName() const override { return std::string(kClientName) + ":" + kPortName; }
  std::vector<Source> sources() override { return List(); }

  bool connect(const std::string &source) override {
    snd_seq_addr_t from{};
    bool found = false;
    ForEachPort(seq_, [&](snd_seq_client_info_t *client, snd_seq_port_info_t *port) {
      const std::string name = std::string(snd_seq_client_info_get_name(client)) + ":" +
                               snd_seq_port_info_get_name(port);
      if (found || name != source || IsOwnClient(client)) return;
      from = *snd_seq_port_info_get_addr(port);
      found = true;
    });
    if (!found) return false;
    snd_seq_port_subscribe_t *subscription = nullptr;
    snd_seq_port_subscribe_alloca(&subscription);
    snd_seq_port_subscribe_set_sender(subscription, &from);
    snd_seq_port_subscribe_set_dest(subscription, &own_);
    if (snd_seq_subscribe_port(seq_, subscription) < 0) return false;
    connected_.push_back(from);
    return true;
  }

  bool isConnected(const std::string &source) override {
    bool connected = false;
    ForEachPort(seq_, [&](snd_seq_client_info_t *client, snd_seq_port_info_t *port) {
      const std::string name = std::string(snd_seq_client_info_get_name(client)) + ":" +
                               snd_seq_port_info_get_name(port);
      if (connected || name != source) return;
      const snd_seq_addr_t addr = *snd_seq_port_info_get_addr(port);
      connected = std::any_of(connected_.begin(), connected_.end(), [&](const snd_seq_addr_t &a) {
        return a.client == addr.client && a.port == addr.port;
      });
    });
    return connected;
  }

  bool needsChecks() const override { return true; }
  void check() override {
    snd_seq_port_info_t *info = nullptr;
    snd_seq_port_info_alloca(&info);
    for (auto it = connected_.begin(); it != connected_.end();) {
      if (snd_seq_get_any_port_info(seq_, it->client, it->port, info) >= 0) {
        ++it;
        continue;
      }
      it = connected_.erase(it);
      input_->deliverSourceLost();
    }
  }

 private:
  explicit AlsaBackend(MidiInput *input) : input_(input) {}

  // A client of this process (our output is a readable port too) or of another instance.
  static bool IsOwnClient(snd_seq_client_info_t *client) {
    return snd_seq_client_info_get_pid(client) == getpid() ||
           std::string(snd_seq_client_info_get_name(client)).rfind(kClientName, 0) == 0;
  }

  template <typename Visit>
  static void ForEachPort(snd_seq_t *seq, Visit &&visit) {
    snd_seq_client_info_t *client = nullptr;
    snd_seq_port_info_t *port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
      snd_seq_port_info_set_client(port, snd_seq_client_info_get_client(client));
      snd_seq_port_info_set_port(port, -1);
      while (snd_seq_query_next_port(seq, port) >= 0) visit(client, port);
    }
  }

  static void Receive(double, std::vector<unsigned char> *message, void *self) {
    auto *backend = static_cast<AlsaBackend *>(self);
    if (message && !message->empty())
      backend->input_->deliver(backend->parser_, message->data(), message->size());
  }
  static void IgnoreError(RtMidiError::Type, const std::string &, void *) {}

  bool start() {
    try {
      in_ = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kClientName);
      if (in_->getCurrentApi() != RtMidi::LINUX_ALSA) return false;
      in_->setErrorCallback(IgnoreError);
      in_->ignoreTypes(true, true, true);
      in_->setCallback(&AlsaBackend::Receive, this);
      in_->openVirtualPort(kPortName);
    } catch (const std::exception &) {
      return false;
    }
    if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
      seq_ = nullptr;
      return false;
    }
    // Our port: the writable port named "in" of a client of this process.
    bool found = false;
    ForEachPort(seq_, [&](snd_seq_client_info_t *client, snd_seq_port_info_t *port) {
      const int pid = snd_seq_client_info_get_pid(client);
      if (found || (pid > 0 && pid != getpid()) ||
          std::string(snd_seq_client_info_get_name(client)) != kClientName ||
          std::string(snd_seq_port_info_get_name(port)) != kPortName ||
          !(snd_seq_port_info_get_capability(port) & SND_SEQ_PORT_CAP_WRITE))
        return;
      own_ = *snd_seq_port_info_get_addr(port);
      found = true;
    });
    return found;
  }

  MidiInput *input_;
  std::unique_ptr<RtMidiIn> in_;
  InputParser parser_;  // RtMidi's thread only
  snd_seq_t *seq_ = nullptr;
  snd_seq_addr_t own_{};
  std::vector<snd_seq_addr_t> connected_;
};
#endif

#ifdef ZAN_HAVE_JACK
// Whether a JACK port belongs to a client of ours (our MIDI output, or another instance of
// the program): JACK names a second client of the same name "ZAN Midi Piano-01". libjack's
// client pid lookup answers 0 for other clients, so the name decides.
bool IsOwnJackPort(const char *portName) {
  return std::string(portName).rfind(kClientName, 0) == 0;
}

std::vector<InputBackend::Source> JackSources(jack_client_t *client) {
  std::vector<InputBackend::Source> list;
  const char **ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
  if (!ports) return list;
  for (const char **name = ports; *name; ++name) {
    jack_port_t *port = jack_port_by_name(client, *name);
    if (!port || jack_port_is_mine(client, port) || IsOwnJackPort(*name)) continue;
    bool hardware = (jack_port_flags(port) & JackPortIsPhysical) && !IsThrough(*name);
    // A bridged sequencer port keeps its sequencer name as an alias.
    std::vector<char> alias1(jack_port_name_size()), alias2(jack_port_name_size());
    char *aliases[2] = {alias1.data(), alias2.data()};
    const int count = jack_port_get_aliases(port, aliases);
    for (int i = 0; i < count; ++i)
      if (IsThrough(aliases[i])) hardware = false;
    list.push_back({*name, hardware});
  }
  jack_free(ports);
  return list;
}

// JACK: libjack directly, so that our port's name is known, any number of sources can be
// connected to it and their going away is heard from the server (RtMidi offers one source
// per port and no notice of either). Events are parsed in the process callback.
class JackBackend final : public InputBackend {
 public:
  static std::unique_ptr<JackBackend> Open(MidiInput *input) {
    if (!JackServerMayRun()) return nullptr;
    QuietJack();
    auto backend = std::unique_ptr<JackBackend>(new JackBackend(input));
    if (!backend->start()) return nullptr;
    return backend;
  }

  static std::vector<Source> List() {
    if (!JackServerMayRun()) return {};
    QuietJack();
    jack_client_t *client = jack_client_open("zan-probe", JackNoStartServer, nullptr);
    if (!client) return {};
    auto list = JackSources(client);
    jack_client_close(client);
    return list;
  }

  ~JackBackend() override {
    if (!client_) return;
    closing_ = true;  // our own disconnections are no lost source
    // A client of an ended server is not closed: libjack has let go of it, and closing it
    // crashes once a new server took the old one's place. It stays for the rest of the run.
    if (shutDown_) return;
    jack_deactivate(client_);
    jack_client_close(client_);
  }

  std::string portName() const override { return port_ ? jack_port_name(port_) : ""; }
  std::vector<Source> sources() override {
    if (shutDown_) return {};
    return JackSources(client_);
  }
  bool connect(const std::string &source) override {
    if (shutDown_) return false;
    return jack_connect(client_, source.c_str(), jack_port_name(port_)) == 0;
  }
  bool isConnected(const std::string &source) override {
    return !shutDown_ && jack_port_connected_to(port_, source.c_str()) != 0;
  }
  // Checked by the input's timer: a server that ended is looked for again.
  bool needsChecks() const override { return true; }
  bool ended() const override { return shutDown_; }
  // The old client stays unclosed (libjack has let go of it).
  std::unique_ptr<InputBackend> reopen(MidiInput &input) override {
    if (!JackServerRunning()) return nullptr;
    return Open(&input);
  }

 private:
  explicit JackBackend(MidiInput *input) : input_(input) {}

  bool start() {
    // The exact name, so that our port is "ZAN Midi Piano:in"; a second instance of the
    // program gets the name JACK makes for it.
    client_ =
        jack_client_open(kClientName, JackOptions(JackNoStartServer | JackUseExactName), nullptr);
    if (!client_) client_ = jack_client_open(kClientName, JackNoStartServer, nullptr);
    if (!client_) return false;
    port_ = jack_port_register(client_, kPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!port_ || jack_set_process_callback(client_, &JackBackend::Process, this) != 0 ||
        jack_set_port_connect_callback(client_, &JackBackend::Connection, this) != 0 ||
        jack_set_port_registration_callback(client_, &JackBackend::Registration, this) != 0)
      return false;
    jack_on_shutdown(client_, &JackBackend::Shutdown, this);
    return jack_activate(client_) == 0;
  }

  static int Process(jack_nframes_t frames, void *self) {
    auto *backend = static_cast<JackBackend *>(self);
    void *buffer = jack_port_get_buffer(backend->port_, frames);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) == 0)
        backend->input_->deliver(backend->parser_, event.buffer, event.size);
    }
    return 0;
  }

  // JACK's notification thread: a connection into our port ended (its source port was
  // unregistered, its client ended, or someone disconnected it).
  static void Connection(jack_port_id_t a, jack_port_id_t b, int connected, void *self) {
    auto *backend = static_cast<JackBackend *>(self);
    if (connected || backend->closing_) return;
    const jack_port_t *ours = backend->port_;
    if (jack_port_by_id(backend->client_, a) == ours ||
        jack_port_by_id(backend->client_, b) == ours)
      backend->input_->deliverSourceLost();
  }

  // JACK's notification thread: a port appeared; the input looks whether it should take it.
  static void Registration(jack_port_id_t, int registered, void *self) {
    auto *backend = static_cast<JackBackend *>(self);
    if (registered && !backend->closing_) backend->input_->sourcesChanged();
  }

  static void Shutdown(void *self) {
    auto *backend = static_cast<JackBackend *>(self);
    backend->shutDown_ = true;
    backend->input_->deliverSourceLost();
  }

  MidiInput *input_;
  jack_client_t *client_ = nullptr;
  jack_port_t *port_ = nullptr;
  InputParser parser_;  // the process thread only
  std::atomic<bool> shutDown_{false};
  std::atomic<bool> closing_{false};
};
#endif

// One backend for each MIDI system present, the sequencer first.
std::vector<std::unique_ptr<InputBackend>> SystemBackends([[maybe_unused]] MidiInput &input) {
  std::vector<std::unique_ptr<InputBackend>> backends;
#ifdef ZAN_HAVE_ALSA
  if (auto alsa = AlsaBackend::Open(&input)) backends.push_back(std::move(alsa));
#endif
#ifdef ZAN_HAVE_JACK
  if (auto jack = JackBackend::Open(&input)) backends.push_back(std::move(jack));
#endif
  return backends;
}

}  // namespace

MidiInput::MidiInput(QObject *parent) : QObject(parent) {}

MidiInput::~MidiInput() { close(); }

bool MidiInput::open() { return open(ParseInputSelection(std::getenv("ZAN_MIDI_IN"))); }

bool MidiInput::open(const InputSelection &selection) {
  close();
  selection_ = selection;
  if (selection.mode == InputSelection::Mode::None) return false;
  backends_ = installedBackends ? installedBackends(*this) : SystemBackends(*this);
  connectSources(true);
  if (std::any_of(backends_.begin(), backends_.end(),
                  [](const auto &backend) { return backend->needsChecks(); })) {
    checkTimer_ = new QTimer(this);
    connect(checkTimer_, &QTimer::timeout, this, &MidiInput::checkSources);
    checkTimer_->start(500);
  }
  return !backends_.empty();
}

void MidiInput::connectSources(bool report) {
  // Every source of every system in source-number order, with the backend that has it.
  std::vector<std::pair<InputBackend *, InputBackend::Source>> all;
  for (auto &backend : backends_)
    if (!backend->ended())
      for (auto &source : backend->sources()) all.emplace_back(backend.get(), std::move(source));
  connected_.clear();
  for (const auto &[owner, source] : all)
    if (owner->isConnected(source.name)) connected_.push_back(source.name);
  if (selection_.mode == InputSelection::Mode::Port ||
      selection_.mode == InputSelection::Mode::Source) {
    if (!connected_.empty()) return;
    std::vector<std::string> names;
    names.reserve(all.size());
    for (const auto &entry : all) names.push_back(entry.second.name);
    const auto index = SelectedSource(selection_, names);
    // A source chosen by name that is not there (yet) is taken once it appears, silently:
    // whoever chose it has said what was missing.
    if (selection_.mode == InputSelection::Mode::Source) report = false;
    if (!index) {
      if (report) std::fprintf(stderr, "%s\n", NoSuchSourceLine(selection_.port, names).c_str());
    } else if (all[*index].first->connect(all[*index].second.name)) {
      connected_.push_back(all[*index].second.name);
    } else if (report) {
      std::fprintf(stderr, "zan: ZAN_MIDI_IN \"%s\": the source \"%s\" could not be connected\n",
                   selection_.port.c_str(), all[*index].second.name.c_str());
    }
    return;
  }
  // Hardware sources of the first system that has any: a keyboard the sequencer also
  // bridges into JACK would otherwise sound twice. A keyboard plugged in later joins them.
  for (auto &backend : backends_) {
    bool any = false;
    for (const auto &[owner, source] : all) {
      if (owner != backend.get() || !source.hardware) continue;
      any = true;
      if (!owner->isConnected(source.name) && owner->connect(source.name))
        connected_.push_back(source.name);
    }
    if (any) break;
  }
}

void MidiInput::close() {
  ++generation_;  // events still queued from this opening are dropped
  delete checkTimer_;
  checkTimer_ = nullptr;
  backends_.clear();  // no system thread calls deliver after this
  connected_.clear();
}

std::vector<std::string> MidiInput::portNames() const {
  std::vector<std::string> names;
  for (const auto &backend : backends_) names.push_back(backend->portName());
  return names;
}

void MidiInput::deliver(InputParser &parser, const std::uint8_t *bytes, std::size_t count) {
  parser.feed(bytes, count, [this](const InputEvent &event) { post(event); });
}

void MidiInput::deliverSourceLost() { post({InputEvent::Kind::SourceLost, 0, 0, 0}); }

void MidiInput::post(const InputEvent &event) {
  const unsigned generation = generation_.load(std::memory_order_relaxed);
  QMetaObject::invokeMethod(
      this,
      [this, event, generation] {
        if (generation == generation_.load(std::memory_order_relaxed)) emit eventReceived(event);
      },
      Qt::QueuedConnection);
}

void MidiInput::sourcesChanged() {
  const unsigned generation = generation_.load(std::memory_order_relaxed);
  QMetaObject::invokeMethod(
      this,
      [this, generation] {
        if (generation == generation_.load(std::memory_order_relaxed)) connectSources(false);
      },
      Qt::QueuedConnection);
}

void MidiInput::checkSources() {
  for (auto &backend : backends_) backend->check();
  // A system that ended and is back (a JACK server started again): a new port in the old
  // one's place takes its sources again.
  for (auto &backend : backends_) {
    if (!backend->ended()) continue;
    if (auto fresh = backend->reopen(*this)) backend = std::move(fresh);
  }
  // Sources that appeared (a keyboard plugged in), by the rule of the opening; JACK also
  // says so at once.
  connectSources(false);
}

std::vector<std::string> InputSourceNames() {
  std::vector<std::string> names;
#ifdef ZAN_HAVE_ALSA
  for (auto &source : AlsaBackend::List()) names.push_back(std::move(source.name));
#endif
#ifdef ZAN_HAVE_JACK
  for (auto &source : JackBackend::List()) names.push_back(std::move(source.name));
#endif
  return names;
}

}  // namespace zan::midi
