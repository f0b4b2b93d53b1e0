// The port-driver contract: the record a driver fills at install and the entry points every
// driver exports with C linkage under exactly these names. The manager loads a driver with
// dlopen and binds the entry points by name with dlsym.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The manager's byte callback (STOREINBYTES): byte received, manager input port number.
typedef void (*MidiInCallback)(int16_t byte, int16_t port);

typedef int16_t (*InstallMIDIPortProc)(int16_t param1, uint16_t param2, uint16_t param3,
                                       struct PORTDRIVER* record);
typedef void (*RemoveMIDIPortProc)(void);
typedef int16_t (*SendPortByteProc)(int16_t byte, int16_t port);
typedef int16_t (*SetSyncProc)(int16_t mode, int16_t port);
typedef int16_t (*StripeTapeProc)(void);
typedef int16_t (*SetInCallBackProc)(MidiInCallback callback, int16_t manager_port,
                                     int16_t driver_port);
typedef void (*ActivateInProc)(int16_t manager_port, int16_t flag);
typedef int16_t (*GetTruePortNameProc)(char* buffer, int16_t size, int16_t port, int16_t input);

enum { PORTDRIVER_NAME_SIZE = 15 };

// One per loaded driver. Fields marked (D) are filled by the driver's InstallMIDIPort.
struct PORTDRIVER {
    int16_t installed;        // InstallMIDIPort's result; non-zero = driver working
    void* library;            // the loaded module
    int16_t in_port_count;    // (D)
    int16_t out_port_count;   // (D)
    int16_t caps_a;           // (D) not read by the manager
    int16_t caps_b;           // (D) not read by the manager
    int16_t no_thru;          // (D) non-zero: never echo input to this driver's outputs
    char port_name[PORTDRIVER_NAME_SIZE];  // (D) name of every port, or empty: ask GetTruePortName
    InstallMIDIPortProc InstallMIDIPort;
    RemoveMIDIPortProc RemoveMIDIPort;
    SendPortByteProc SendPortByte;
    SetSyncProc SetSync;
    StripeTapeProc StripeTape;
    SetInCallBackProc SetInCallBack;
    ActivateInProc ActivateIn;
    GetTruePortNameProc GetTruePortName;
};
typedef struct PORTDRIVER PORTDRIVER;

// Entry points a driver exports (declared for drivers; the manager binds them by name).
int16_t InstallMIDIPort(int16_t param1, uint16_t param2, uint16_t param3, PORTDRIVER* record);
void RemoveMIDIPort(void);
int16_t SendPortByte(int16_t byte, int16_t port);
int16_t SetSync(int16_t mode, int16_t port);
int16_t StripeTape(void);
int16_t SetInCallBack(MidiInCallback callback, int16_t manager_port, int16_t driver_port);
void ActivateIn(int16_t manager_port, int16_t flag);
int16_t GetTruePortName(char* buffer, int16_t size, int16_t port, int16_t input);
// Called when the library is unloaded (from the library's destructor).
void WEP(int16_t exit_type);

#ifdef __cplusplus
}
#endif
