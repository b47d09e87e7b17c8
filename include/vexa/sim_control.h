#ifndef VEXA_SIM_CONTROL_H
#define VEXA_SIM_CONTROL_H
/*
 * Test control of the simulated platform libraries (libgrabhost5.so, libbitrun.so,
 * libvexa_hw.so). Used only by tests and the command-line host; applets never call it.
 *
 * simhost_* functions live in libgrabhost5.so, which is loaded at run time: bind them with
 * dlsym on the host library's handle (a typedef `<name>_t` of each is given). simrun_* and
 * simhw_* live in the linked libraries libbitrun.so and libvexa_hw.so.
 *
 * Texts returned by these functions stay valid until the next reset of the library.
 */

#include <vexa/host_api.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------ host codes */

#define SIMHOST_E_BAD_HANDLE (-2001)        /* null or freed host grabber */
#define SIMHOST_E_INVALID_PARAMETER (-2070) /* unknown id, id below 1, bad DMA index */
#define SIMHOST_E_INVALID_TYPE (-2060)      /* type code that does not fit the parameter */
#define SIMHOST_E_READ_ONLY (-2061)
#define SIMHOST_E_WRITE_ONLY (-2062)
#define SIMHOST_E_NULL_VALUE (-2063)
#define SIMHOST_E_INDEX (-2064)             /* array index or run outside the parameter */
#define SIMHOST_E_NO_DESIGN (-2065)         /* open on a design that is not loaded */
#define SIMHOST_E_NOT_ACQUIRING (-2066)
#define SIMHOST_E_TIMEOUT (-2067)
#define SIMHOST_E_FILE (-2068)              /* configuration file cannot be written */
#define SIMHOST_E_STRING (-2069)            /* release of a string not handed out */

/* Number of DMA indexes of the simulated board (0 and 1 are the camera ports). */
#define SIMHOST_DMA_COUNT 4

/* ------------------------------------------------- host (libgrabhost5.so) */

/* One design or host-parameter write, in call order. `value` is the value as text
 * (numbers in C locale; blocks "[first]v0,v1,..." and indexed values "[i]v"), cut to
 * 63 bytes. `result` is what the set call answered. */
typedef struct SimHostWrite {
    const char* name;   /* design parameter name, the host's own name, or "" */
    int32_t id;
    const char* value;
    uint32_t dma;
    int32_t type;
    int32_t result;
} SimHostWrite;

#define SIMHOST_FAIL_SET 1
#define SIMHOST_FAIL_GET 2

/* Back to the state after loading: journal, presets, failures, counters emptied, the
 * steady clock (simhost_setClock); open grabbers keep their design values. */
VEXA_API void simhost_reset(void);
/* Journal of writes. simhost_journalEntry copies entry `index` (0 = oldest) to *out;
 * 0, or -1 outside the journal. */
VEXA_API int32_t simhost_journalCount(void);
VEXA_API int32_t simhost_journalEntry(int32_t index, SimHostWrite* out);
VEXA_API void simhost_clearJournal(void);
/* Presets a design parameter of every open grabber and of every grabber opened later, as
 * the board would produce it; access mode and failures do not apply. Arrays take a list
 * "v0,v1,..." from element 0. 0, or -1 for a value that does not parse (unknown names are
 * kept for designs opened later). A preset of a trigger generator's status ends the
 * generator's work: the value holds until the generator's next trigger. */
VEXA_API int32_t simhost_presetValue(const char* name, const char* value);
/* Presets a public id of the host (600, 601, 2050, 3050, 3060, 3080, 3090, 5210, 24092)
 * for one DMA index. 0, or -1 for an id the host does not have. */
VEXA_API int32_t simhost_presetHostValue(int32_t id, uint32_t dma, int64_t value);
/* The host's clock, which times the trigger generators of the designs: from now on it
 * reads `nanoseconds` (0 or more) until set again; a negative value goes back to the
 * steady clock. A change between the steady clock and a test clock ends the work of every
 * generator (each reads idle); moving a test clock does not. simhost_reset goes back to
 * the steady clock. */
VEXA_API void simhost_setClock(int64_t nanoseconds);
/* Presets what Fg_getStatusEx answers for a status query. */
VEXA_API void simhost_presetStatus(int32_t param, int32_t value);
/* Makes set and/or get (SIMHOST_FAIL_SET | SIMHOST_FAIL_GET) of a parameter, named by its
 * design name or addressed by a host public id, answer `code` (any non-zero code, positive
 * ones included) without touching the value. Code 0 removes the failure. */
VEXA_API void simhost_failParameter(const char* name, int32_t code, int32_t which);
VEXA_API void simhost_failHostId(int32_t id, int32_t code, int32_t which);
/* The n-th set call from now (1 = the next one) answers `code`. */
VEXA_API void simhost_failNthWrite(int32_t n, int32_t code);
/* A pass-through function ("Fg_AcquireEx", "Fg_stopAcquireEx", "Fg_getLastPicNumberEx",
 * "Fg_getLastPicNumberBlockingEx", "Fg_getStatusEx", "Fg_saveConfig", "Fg_FreeGrabber",
 * "Fg_getAppletId") answers `result` from now on and sets the grabber's last error to
 * `lastError`; result 0 removes the failure. */
VEXA_API void simhost_failCall(const char* function, int32_t result, int32_t lastError);
/* While `enabled`, every open returns null and Fg_getLastErrorNumber(null) answers
 * `lastError` (0 included). */
VEXA_API void simhost_failOpen(int32_t enabled, int32_t lastError);
/* Number of open grabbers, of opens made, and the arguments of the last open
 * (initFlags is -1 after an open through Fg_InitHandle). */
VEXA_API int32_t simhost_openGrabberCount(void);
VEXA_API int32_t simhost_openCount(void);
VEXA_API int32_t simhost_lastOpenFlags(void);
VEXA_API const char* simhost_lastOpenName(void);
/* Number of strings handed out with type 22 and not yet released. */
VEXA_API int32_t simhost_outstandingStrings(void);
/* Path of the last Fg_saveConfig ("" when none). */
VEXA_API const char* simhost_lastSavedConfig(void);
/* Reads a design parameter of the newest open grabber as text (arrays: element 0 ... n as
 * a list); null when there is no grabber or no such parameter. */
VEXA_API const char* simhost_peekValue(const char* name);

typedef void (*simhost_reset_t)(void);
typedef int32_t (*simhost_journalCount_t)(void);
typedef int32_t (*simhost_journalEntry_t)(int32_t, SimHostWrite*);
typedef void (*simhost_clearJournal_t)(void);
typedef int32_t (*simhost_presetValue_t)(const char*, const char*);
typedef int32_t (*simhost_presetHostValue_t)(int32_t, uint32_t, int64_t);
typedef void (*simhost_setClock_t)(int64_t);
typedef void (*simhost_presetStatus_t)(int32_t, int32_t);
typedef void (*simhost_failParameter_t)(const char*, int32_t, int32_t);
typedef void (*simhost_failHostId_t)(int32_t, int32_t, int32_t);
typedef void (*simhost_failNthWrite_t)(int32_t, int32_t);
typedef void (*simhost_failCall_t)(const char*, int32_t, int32_t);
typedef void (*simhost_failOpen_t)(int32_t, int32_t);
typedef int32_t (*simhost_openGrabberCount_t)(void);
typedef int32_t (*simhost_openCount_t)(void);
typedef int32_t (*simhost_lastOpenFlags_t)(void);
typedef const char* (*simhost_lastOpenName_t)(void);
typedef int32_t (*simhost_outstandingStrings_t)(void);
typedef const char* (*simhost_lastSavedConfig_t)(void);
typedef const char* (*simhost_peekValue_t)(const char*);

/* ---------------------------------------------------- runtime (libbitrun.so) */

#define SIMRUN_LOAD_MEMORY 1
#define SIMRUN_LOAD_FILE 2
#define SIMRUN_RELEASE 3

/* One load or release, in call order. `source` is the design's name for a memory load,
 * the file name for a file load, "" for a release. handle is 0 for a failed load;
 * result is 0 or the release's code. */
typedef struct SimRunEvent {
    int32_t what;  /* SIMRUN_* */
    BitrunAppletHandle handle;
    const char* source;
    int32_t result;
} SimRunEvent;

/* Releases every loaded design and empties journal, choice and failures. */
VEXA_API void simrun_reset(void);
VEXA_API int32_t simrun_journalCount(void);
VEXA_API int32_t simrun_journalEntry(int32_t index, SimRunEvent* out);
/* Number of designs loaded and not released. */
VEXA_API int32_t simrun_loadedCount(void);
/* Every later load, from memory or file, loads this design text instead of the given
 * one (null: back to the given one). 0, or -1 when the text is not a valid design. */
VEXA_API int32_t simrun_useDesign(const char* text);
/* While `enabled`, every load fails (answers 0). */
VEXA_API void simrun_failLoads(int32_t enabled);
/* The last reader error of a failed load ("" when none). */
VEXA_API const char* simrun_lastError(void);

/* ---------------------------------------------------- board (libvexa_hw.so) */

#define SIMHW_E_BAD_BOARD (-3001)
#define SIMHW_E_BAD_REGISTER (-3002)

VEXA_API void simhw_reset(void);
/* Sets or reads a register value without counting as an access. peek: 0, or -1 when the
 * register was never written or set. */
VEXA_API void simhw_poke(VexaBoardHandle board, int32_t registerId, uint64_t value);
VEXA_API int32_t simhw_peek(VexaBoardHandle board, int32_t registerId, uint64_t* value);
/* Makes writes and/or reads (SIMHOST_FAIL_SET | SIMHOST_FAIL_GET) of a register of any
 * board answer `code`; code 0 removes the failure. */
VEXA_API void simhw_failRegister(int32_t registerId, int32_t code, int32_t which);
/* Number of register writes and reads made through vexa_hw_*. */
VEXA_API int32_t simhw_writeCount(void);
VEXA_API int32_t simhw_readCount(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VEXA_SIM_CONTROL_H */
