#pragma once

#include "platform/MediaDevicesInUse.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <optional>

class QProcess;
class QSocketNotifier;
class QThread;

// Microphone: the recording streams of the PulseAudio or PipeWire sound server, read with
// `pactl` (its JSON output) whenever `pactl subscribe` reports a change to them. Camera: the
// processes that hold a /dev/video* device open, found through the /proc/<pid>/fd links on a
// worker thread whenever a video device is opened or closed (inotify). Both answers are kept
// and handed out at once; the first ones, before anything was read, are "not in use". Without
// change events the answers are read again when asked for and older than `staleAfterMs`.
class MediaDevicesInUseLinux : public MediaDevicesInUse
{
    Q_OBJECT

public:
    explicit MediaDevicesInUseLinux(QObject *parent = nullptr);
    ~MediaDevicesInUseLinux() override;

    bool microphoneInUse() override;
    bool cameraInUse() override;

    // The indexes of the sources that only monitor an output, from `pactl -f json list sources`;
    // absent when the text does not read as that list.
    static std::optional<QSet<qint64>> monitorSources(const QByteArray &sourcesJson);
    // Whether any stream of `pactl -f json list source-outputs` records from a source other
    // than a monitor: not paused, not a level meter, not of the process `ownPid`. Absent when
    // the text does not read as that list.
    static std::optional<bool> recordingStreams(
        const QByteArray &sourceOutputsJson, const QSet<qint64> &monitors, qint64 ownPid);
    // Whether one line of `pactl subscribe` (C locale) tells of a change to sources or their
    // streams.
    static bool isSourceEvent(QByteArrayView line);

    // Whether a /proc fd link target is a video device ("/dev/video0", also once deleted).
    static bool isVideoDevice(QByteArrayView linkTarget);
    // Whether any process under `procRoot` other than `ownPid` has a video device open.
    // Reads at most `maxLinks` fd links; what it cannot read counts as not held.
    static bool videoDeviceHeld(const QString &procRoot, qint64 ownPid, int maxLinks = defaultMaxLinks);

    static constexpr int defaultMaxLinks = 200000;
    static constexpr int staleAfterMs = 3000;
    static constexpr int processTimeoutMs = 3000;
    // A sound server or `pactl` that is missing is looked for again at most this often.
    static constexpr int retryAfterMs = 30000;
    static constexpr int cameraSettleMs = 250;

private:
    void startSubscription();
    void refreshMicrophone();
    void startListing(const QStringList &arguments, void (MediaDevicesInUseLinux::*done)(bool, const QByteArray &));
    void sourcesListed(bool ok, const QByteArray &output);
    void sourceOutputsListed(bool ok, const QByteArray &output);
    void subscriptionOutput();

    void startCameraWatch();
    void watchVideoDevices();
    void inotifyReady();
    void scanCamera();

    // Microphone
    QPointer<QProcess> m_subscription;
    QPointer<QProcess> m_listing;
    QElapsedTimer m_subscriptionTried;
    QElapsedTimer m_microphoneRead;
    QSet<qint64> m_monitors;
    bool m_listAgain = false;
    bool m_microphone = false;

    // Camera
    int m_inotify = -1;
    QSocketNotifier *m_inotifyNotifier = nullptr;
    int m_unwatchedDevices = 0;
    int m_devWatch = -1;
    QTimer m_settle;
    QPointer<QThread> m_scan;
    bool m_scanAgain = false;
    bool m_cameraWatchTried = false;
    QElapsedTimer m_cameraRead;
    bool m_camera = false;
};
