# Entry points of a fresh machine: each installs what is missing first.
JOBS ?= $(shell nproc)
FUZZ_BUDGET ?= 600

export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
export CCACHE_SLOPPINESS := pch_defines,time_macros

CMAKE_COMMON := -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache

.PHONY: all deps configure build build-run test run bench sanitize sanitize-thread fuzz clean

# The ThreadSanitizer run: each test executable that starts threads, with the filter that
# picks its thread tests. Later layers add their concurrency tests here.
TSAN_RUNS := \
  core_tests='Thread.*:ThreadList.*:ConsoleWindow.*:ConsoleAttach.*:WorkerThreadPool.*:UpdateNotifier*:UpdateDeliveryChanges.*:AppData.*:EventTest.*Thread*:ErrorLog.LinesFromManyThreads*:PoolAllocator.Concurrent*:MemoryBlockArena.FreesRacing*:RefCountVariableTest.*ManyThreads*:SyncObject.*:TwoListeners.*' \
  platform_tests='WakeEvent.*:ManualLoop.*:MainLoopThreads.*:UrlLauncherEnv.*' \
  audio_tests='ParamRoadConcurrency.*:SaturationHoldCacheThreads.*:AudioEnvSeed.*:AudioVizBinPoolThreads.*:DSPRealFFTKeeper.ThreadsTakingAndGivingBackStayConsistent:CabinetImpulseLoaderThreads.*:AudioParamRegistryPrograms.RenamesFromTwoThreadsFinishAndAgree' \
  q4s_tests='DSPRealFFTKeeper.ConcurrentUsersNeverShareAnObject:Resampler.ResamplersBuiltOnSeveralThreadsAgreeWithOneThread' \
  other_tests='ParamInterfaceConcurrency.*' \
  host_tests='FixtureBundle.ProcessingWhileTheMainThreadAutomatesSavesAndOpensTheEditor:WrapperBundle.ProcessingWhileTheMainThreadAutomatesSavesAndOpensTheEditor:SideChainBundle.ImportingChannelLabelsWhileTheAudioThreadSwitchesTheSideChain' \
  ui_tests='ViewDrawThreads.*:WindowRendering.RenderWorkers*:WindowRendering.AWindowDrawnWithWorkers*:VizRoadThreads.*'

# Each step runs as a timed stage (Tools/stage-time), so that the time CI spends on each is seen
# as the code base grows.
STAGE := Tools/stage-time

# The sanitizer test run and the fuzz targets share one clang build (build-asan): AddressSanitizer
# and UndefinedBehaviorSanitizer, with the fuzzer's coverage hooks in the libraries.
CLANG := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# The sanitizer trees run the build-time generators of the normal tree (same outputs, built once).
TOOLS_FROM := -DLUMO_TOOLS_FROM=$(CURDIR)/build
# Pool requests go to the system allocator there, so a leaked block is one the leak sanitizer sees.
ASAN_CONFIG := $(CMAKE_COMMON) $(CLANG) -DLUMO_SANITIZE=ON -DLUMO_POOL_SYSTEM_ALLOC=ON $(TOOLS_FROM)
# Every sanitizer report stops the run and fails it. The leak checker is kept off the dynamic
# thread-local blocks: a process that loads and unloads bundles with thread-locals many times
# leaves it a stale record of them, and its scan then faults after every test passed.
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:intercept_tls_get_addr=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

all: build

deps:
	@Tools/setup-deps

configure: deps
	@$(STAGE) "normal configure" cmake -S . -B build $(CMAKE_COMMON) >/dev/null

build: configure
	@$(STAGE) "normal build" cmake --build build -j $(JOBS)

# What the render needs and nothing more: the bundle, the host program and the guitar DI.
RUN_TARGETS := Dravel dravel-host dravel_guitar_di
build-run: configure
	@cmake --build build -j $(JOBS) --target $(RUN_TARGETS)

# No test run may start a browser: the URL launcher opens nothing while this is "off".
test: build
	@LUMO_URL_OPENER=off $(STAGE) "normal run" ctest --test-dir build --output-on-failure -j $(JOBS)

# The guitar DI through the default settings: the description, then the render's latency and
# levels. The DI is made again when it is missing.
GUITAR_DI := build/Tools/generators/guitar/DravelGuitarDI.wav
GUITAR_MIDI := build/Tools/generators/guitar/DravelGuitarRiff.mid
RENDERED := build/DravelGuitarRendered.wav

run: build-run
	@build/Tools/dravel-host --describe
	@build/Tools/dravel-host --process $(GUITAR_DI) $(RENDERED)
	@echo "Rendered: $(RENDERED)"

bench: configure
	@cmake --build build -j $(JOBS) --target benches
	@for b in build/Bench/*_bench; do [ -x "$$b" ] && "$$b" || true; done

sanitize: build
	@$(STAGE) "asan configure" cmake -S . -B build-asan $(ASAN_CONFIG) >/dev/null
	@$(STAGE) "asan build" cmake --build build-asan -j $(JOBS)
	@LUMO_URL_OPENER=off $(SANITIZER_ENV) $(STAGE) "asan run" \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory -o build sanitize-thread
	@$(MAKE) --no-print-directory -o build fuzz

# Only the executables of TSAN_RUNS are built, each from the sources of its thread tests.
sanitize-thread: build
	@$(STAGE) "tsan configure" cmake -S . -B build-tsan $(CMAKE_COMMON) -DLUMO_TSAN=ON $(TOOLS_FROM) \
	  -DLUMO_TSAN_RUNS="$(strip $(TSAN_RUNS))" >/dev/null
	@$(STAGE) "tsan build" cmake --build build-tsan -j $(JOBS) --target tsan_tests
	@LUMO_URL_OPENER=off $(STAGE) "tsan run" Tools/run-tsan build-tsan $(JOBS) $(TSAN_RUNS)

fuzz: build
	@$(STAGE) "fuzz configure" cmake -S . -B build-asan $(ASAN_CONFIG) >/dev/null
	@$(STAGE) "fuzz build" cmake --build build-asan -j $(JOBS) --target fuzz_targets
	@$(SANITIZER_ENV) $(STAGE) "fuzz run" Tools/run-fuzzers build-asan/Tests/Fuzz Tests/Fuzz/corpus $(FUZZ_BUDGET) $(JOBS)

clean:
	rm -rf build build-asan build-tsan build-fuzz
