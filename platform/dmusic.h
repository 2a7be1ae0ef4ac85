// Sound effects: a performance with a default audio path, a loader that
// finds WAV files as segments, secondary playback. Reached through the COM
// class table (CoCreateInstance). Only what the sound-effect service uses is
// declared. Implemented over SDL2_mixer (dmusic.cpp): every segment plays on
// a mixer channel of its own.
#pragma once

#include "platform/win32.h"

typedef int64_t REFERENCE_TIME;
typedef int32_t MUSIC_TIME;

extern const GUID CLSID_DirectMusicPerformance;
extern const GUID CLSID_DirectMusicLoader;
extern const GUID CLSID_DirectMusicSegment;
extern const GUID IID_IDirectMusicPerformance8;
extern const GUID IID_IDirectMusicLoader8;
extern const GUID IID_IDirectMusicSegment8;
extern const GUID IID_IDirectMusicAudioPath8;
extern const GUID GUID_PerfMasterVolume;
extern const GUID GUID_DirectMusicAllTypes;

#define DMUS_APATH_SHARED_STEREOPLUSREVERB 1u
#define DMUS_AUDIOF_ALL 0x3Fu
#define DMUS_SEGF_SECONDARY 0x80u
#define DMUS_SEG_REPEAT_INFINITE 0xFFFFFFFFu

// Results.
#define DMUS_E_NOT_INIT ((HRESULT)0x88781193)
#define DMUS_E_LOADER_FAILEDOPEN ((HRESULT)0x88781183)
#define DMUS_E_LOADER_FORMATNOTSUPPORTED ((HRESULT)0x88781184)
#define DMUS_E_LOADER_BADPATH ((HRESULT)0x88781185)
#define DMUS_E_NOT_DOWNLOADED_TO_PORT ((HRESULT)0x887810F8)
#define DSERR_NODRIVER ((HRESULT)0x88780078)

// Passed as null only.
struct IDirectMusic;
struct IDirectSound;
struct IDirectMusicSegmentState;
struct DMUS_AUDIOPARAMS;

struct IDirectMusicSegment8 : IUnknown {
    // The target is the performance the segment is prepared for.
    virtual HRESULT Download(IUnknown* target) = 0;
    virtual HRESULT Unload(IUnknown* target) = 0;
    virtual HRESULT SetLoopPoints(MUSIC_TIME start, MUSIC_TIME end) = 0;
    virtual HRESULT SetRepeats(DWORD repeats) = 0;
};

struct IDirectMusicAudioPath8 : IUnknown {
    // Hundredths of a decibel, 0 = full level; the duration is ignored.
    virtual HRESULT SetVolume(LONG volume, DWORD duration) = 0;
};

struct IDirectMusicPerformance8 : IUnknown {
    virtual HRESULT InitAudio(IDirectMusic** music, IDirectSound** sound, HWND window, DWORD defaultPathType,
                              DWORD performanceChannels, DWORD flags, DMUS_AUDIOPARAMS* params) = 0;
    virtual HRESULT GetDefaultAudioPath(IDirectMusicAudioPath8** path) = 0;
    virtual HRESULT SetGlobalParam(REFGUID type, void* param, DWORD size) = 0;
    // S_OK while the segment sounds, S_FALSE otherwise.
    virtual HRESULT IsPlaying(IDirectMusicSegment8* segment, IDirectMusicSegmentState* state) = 0;
    virtual HRESULT PlaySegmentEx(IUnknown* source, WCHAR* segmentName, IUnknown* transition, DWORD flags,
                                  REFERENCE_TIME startTime, IDirectMusicSegmentState** state, IUnknown* from,
                                  IUnknown* audioPath) = 0;
    // A null object stops everything.
    virtual HRESULT StopEx(IUnknown* object, REFERENCE_TIME stopTime, DWORD flags) = 0;
    virtual HRESULT Stop(IDirectMusicSegment8* segment, IDirectMusicSegmentState* state, MUSIC_TIME stopTime,
                         DWORD flags) = 0;
    virtual HRESULT CloseDown() = 0;
};

struct IDirectMusicLoader8 : IUnknown {
    virtual HRESULT SetSearchDirectory(REFGUID objectClass, const WCHAR* path, BOOL clear) = 0;
    virtual HRESULT LoadObjectFromFile(REFGUID objectClass, REFIID iid, const WCHAR* filePath, void** object) = 0;
};
