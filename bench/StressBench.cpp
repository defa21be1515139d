// The agents-and-rays stress scene, through our layer and in raw Bullet side by side in one
// process: N boxes dropped on a plane, N agents (scene objects with a game component) turning
// towards the nearest of three circling targets and casting one 50 m ray each a step. It is a
// fixed scene so that other engines can run the very same one; the constants are not to be tuned.
//
//   StressBench [--n N]... [--runs R] [--frames F] [--threads T] [--only raw|engine|engine-mt]
//               [--no-instructions]
//   default: N = 100, 500 and 2000, 3 runs, 600 frames, the query pool's threads, every side
//
// One line per side and N, each figure the median of the runs: frame median, p99 and max, the
// agents' work and the physics step (ms a frame), ray hits, sleeping boxes, mean box height, peak
// RSS of the process since the run began (the sides share one process, so this is mostly the
// process itself) and the heap the run holds at its end (its own memory), user instructions a
// frame and a ray (when the kernel lets us count them; callgrind otherwise), cost per agent, and
// the frame's ratio to the raw loop. "engine" runs the
// agents' rays one by one on the main thread, "engine-mt" gathers them into Physics::RaycastBatch.
// Then, when valgrind is installed, the program runs its "engine" side again under callgrind at
// each N and prints the instructions an agent (its whole FixedUpdate, ray included, over every
// frame) and a ray, with their growth against the broadphase tree's log factor.
#include <valgrind/callgrind.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>
#include <linux/perf_event.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "CallgrindTotals.h"
#include "RawBulletWorld.h"
#include "TempDir.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/FrameProfiler.h"
#include "platform/scene/World.h"

using namespace engine;

namespace {

// ---- the scene, as written for every engine ---------------------------------------------------

constexpr float kStep = 1.0f / 50.0f;
constexpr float kGravity = -9.8f;
constexpr float kFriction = 1.0f;
constexpr float kDamping = 0.1f; // Bullet's damping: the fraction of velocity lost a second
constexpr float kTurnRate = 3.0f; // rad/s
constexpr float kRayLength = 50.0f;
constexpr int kTargets = 3;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct Layout {
    int n, side;
    float half, targetRadius;
    explicit Layout(int count)
        : n(count), side(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))))),
          half(static_cast<float>(side - 1) * 2.0f * 0.5f), targetRadius(half * 0.8f + 5.0f) {}
    Vec3 Box(int i) const {
        return {static_cast<float>(i % side) * 2.0f - half, 2.0f + static_cast<float>(i % 3),
                static_cast<float>(i / side) * 2.0f - half};
    }
    Vec3 Agent(int i) const {
        return {static_cast<float>(i % side) * 2.0f - half + 1.0f, 0.5f, static_cast<float>(i / side) * 2.0f - half + 1.0f};
    }
    static float Yaw0(int i) { return static_cast<float>(std::fmod(static_cast<double>(i) * 2.39996, kTwoPi)); }
    void Targets(double t, Vec3 out[kTargets]) const {
        for (int k = 0; k < kTargets; ++k) {
            const double a = (0.5 + 0.2 * k) * t + k * kTwoPi / 3.0;
            out[k] = {targetRadius * static_cast<float>(std::cos(a)), 0.5f, targetRadius * static_cast<float>(std::sin(a))};
        }
    }
};

// The agent's decision, the same on both sides: face the nearest target, turning at most
// kTurnRate a step, the shortest way.
float Turn(float yaw, const Vec3& p, const Vec3 targets[kTargets]) {
    int best = 0;
    float bestD = INFINITY;
    for (int k = 0; k < kTargets; ++k) {
        const float dx = targets[k].x - p.x, dz = targets[k].z - p.z;
        const float d = dx * dx + dz * dz;
        if (d < bestD) {
            bestD = d;
            best = k;
        }
    }
    const float want = std::atan2(targets[best].x - p.x, targets[best].z - p.z);
    const float pi = std::numbers::pi_v<float>;
    float delta = std::remainder(want - yaw, 2.0f * pi); // shortest way, in [-pi, pi]
    const float maxTurn = kTurnRate * kStep;
    delta = std::clamp(delta, -maxTurn, maxTurn);
    return yaw + delta;
}

Vec3 Facing(float yaw) { return {std::sin(yaw), 0.0f, std::cos(yaw)}; }

// ---- measuring ------------------------------------------------------------------------------

using SteadyClock = std::chrono::steady_clock;
double Seconds(SteadyClock::time_point a, SteadyClock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t len = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, len, key) == 0) return std::atol(line.c_str() + len);
    return 0;
}
// Starts a new peak (Linux: writing 5 to clear_refs resets VmHWM).
void ResetPeakRss() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
}

// User-space instructions of this thread, when the kernel allows counting them (-1 otherwise).
class InstructionCounter {
public:
    InstructionCounter() {
        perf_event_attr a{};
        a.type = PERF_TYPE_HARDWARE;
        a.size = sizeof(a);
        a.config = PERF_COUNT_HW_INSTRUCTIONS;
        a.disabled = 1;
        a.exclude_kernel = 1;
        a.exclude_hv = 1;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &a, 0, -1, -1, 0));
        if (fd_ >= 0) ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
    }
    ~InstructionCounter() {
        if (fd_ >= 0) close(fd_);
    }
    long long Read() const {
        long long v = -1;
        if (fd_ < 0 || read(fd_, &v, sizeof(v)) != sizeof(v)) return -1;
        return v;
    }

private:
    int fd_ = -1;
};

struct Figures {
    double median = 0, p99 = 0, max = 0; // ms a frame
    double agents = 0, physics = 0;      // ms a frame
    double hits = 0, sleeping = 0, height = 0;
    double peakMb = 0, heapMb = 0; // the process's peak RSS; heap the run holds at its end
    double instrFrame = -1, instrRay = -1;
};

struct FrameLog {
    std::vector<double> frames; // seconds
    double agents = 0, physics = 0;
    void Finish(Figures& f) const {
        std::vector<double> s = frames;
        std::sort(s.begin(), s.end());
        const auto at = [&](double q) { return s[std::min(s.size() - 1, static_cast<std::size_t>(q * static_cast<double>(s.size())))]; };
        f.median = at(0.5) * 1e3;
        f.p99 = at(0.99) * 1e3;
        f.max = s.back() * 1e3;
        f.agents = agents / static_cast<double>(s.size()) * 1e3;
        f.physics = physics / static_cast<double>(s.size()) * 1e3;
    }
};

// Heap in use (Bullet allocates through malloc too).
double HeapMb() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// ---- raw Bullet -------------------------------------------------------------------------------

// What our layer sets up (PhysicsSystem.cpp), so both sides simulate the same thing; rays use
// Bullet's defaults.
Figures RunRaw(const Layout& l, int frames) {
    ResetPeakRss();
    const double heapStart = HeapMb();
    Figures f;
    FrameLog log;
    InstructionCounter counter;
    {
        RawBulletWorld raw(kGravity);
        btDiscreteDynamicsWorld& world = raw.world;

        btStaticPlaneShape groundShape({0, 1, 0}, 0);
        btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape));
        ground.setFriction(kFriction);
        world.addRigidBody(&ground);

        btBoxShape boxShape({0.5f, 0.5f, 0.5f});
        btVector3 inertia;
        boxShape.calculateLocalInertia(1, inertia);
        std::vector<std::unique_ptr<btRigidBody>> boxes;
        for (int i = 0; i < l.n; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &boxShape, inertia);
            const Vec3 p = l.Box(i);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), {p.x, p.y, p.z});
            info.m_friction = kFriction;
            info.m_restitution = 0;
            info.m_linearDamping = kDamping;
            info.m_angularDamping = kDamping;
            boxes.push_back(std::make_unique<btRigidBody>(info));
            boxes.back()->setSleepingThresholds(0.1f, 0.1f);
            world.addRigidBody(boxes.back().get());
        }
        std::vector<Vec3> agents(static_cast<std::size_t>(l.n));
        std::vector<float> yaw(static_cast<std::size_t>(l.n));
        for (int i = 0; i < l.n; ++i) {
            agents[static_cast<std::size_t>(i)] = l.Agent(i);
            yaw[static_cast<std::size_t>(i)] = Layout::Yaw0(i);
        }

        long long hits = 0;
        double t = 0;
        Vec3 targets[kTargets];
        const long long i0 = counter.Read();
        for (int frame = 0; frame < frames; ++frame) {
            t += kStep;
            const auto a = SteadyClock::now();
            l.Targets(t, targets);
            for (std::size_t i = 0; i < agents.size(); ++i) {
                yaw[i] = Turn(yaw[i], agents[i], targets);
                const Vec3& p = agents[i];
                const Vec3 d = Facing(yaw[i]) * kRayLength;
                const btVector3 from(p.x, p.y, p.z), to(p.x + d.x, p.y + d.y, p.z + d.z);
                btCollisionWorld::ClosestRayResultCallback cb(from, to);
                world.rayTest(from, to, cb);
                hits += cb.hasHit() ? 1 : 0;
            }
            const auto b = SteadyClock::now();
            world.stepSimulation(kStep, 0, kStep);
            const auto c = SteadyClock::now();
            log.frames.push_back(Seconds(a, c));
            log.agents += Seconds(a, b);
            log.physics += Seconds(b, c);
        }
        const long long i1 = counter.Read();
        if (i0 >= 0 && i1 >= 0) f.instrFrame = static_cast<double>(i1 - i0) / frames;

        // Instructions a ray: the last frame's rays once more.
        const long long r0 = counter.Read();
        for (std::size_t i = 0; i < agents.size(); ++i) {
            const Vec3& p = agents[i];
            const Vec3 d = Facing(yaw[i]) * kRayLength;
            const btVector3 from(p.x, p.y, p.z), to(p.x + d.x, p.y + d.y, p.z + d.z);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            world.rayTest(from, to, cb);
        }
        const long long r1 = counter.Read();
        if (r0 >= 0 && r1 >= 0) f.instrRay = static_cast<double>(r1 - r0) / l.n;

        double height = 0;
        int sleeping = 0;
        for (const auto& b : boxes) {
            height += b->getWorldTransform().getOrigin().y();
            sleeping += b->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
        }
        f.hits = static_cast<double>(hits);
        f.sleeping = sleeping;
        f.height = height / l.n;
        f.heapMb = HeapMb() - heapStart;
        for (auto& b : boxes) world.removeRigidBody(b.get());
        world.removeRigidBody(&ground);
    }
    log.Finish(f);
    f.peakMb = static_cast<double>(StatusKb("VmHWM:")) / 1024.0;
    return f;
}

// ---- through our layer ------------------------------------------------------------------------

// The targets and the frame's shared state; with batching on it also casts the agents' rays,
// after they have all turned (it is made after them, so its FixedUpdate runs last).
class StressCrowd : public Component {
    TRIFORM_COMPONENT(StressCrowd, Component)
public:
    Vec3 targets[kTargets];
    bool batched = false;
    long long hits = 0;
    RaycastHit hit; // one-by-one casts
    std::vector<RayQuery> rays;
    std::vector<RaycastHit> results;

    void FixedUpdate() override {
        if (batched) hits += Physics::RaycastBatch(rays, results);
    }
};

class StressAgent : public Component {
    TRIFORM_COMPONENT(StressAgent, Component)
public:
    StressCrowd* crowd = nullptr;
    float yaw = 0;
    std::size_t slot = 0;

    void FixedUpdate() override {
        CALLGRIND_TOGGLE_COLLECT; // nothing unless under callgrind (--collect-atstart=no)
        Agent();
        CALLGRIND_TOGGLE_COLLECT;
    }

private:
    void Agent() {
        Transform& t = transform();
        const Vec3 p = t.position();
        yaw = Turn(yaw, p, crowd->targets);
        t.SetRotation(glm::angleAxis(yaw, Vec3(0, 1, 0)));
        if (crowd->batched) {
            RayQuery& r = crowd->rays[slot];
            r.origin = p;
            r.direction = Facing(yaw);
            r.maxDistance = kRayLength;
        } else if (Physics::Raycast(p, Facing(yaw), crowd->hit, kRayLength)) {
            ++crowd->hits;
        }
    }
};

double PhysicsSeconds(const FrameProfiler& p) {
    double s = 0;
    for (const auto& t : p.systems)
        if (dynamic_cast<const PhysicsSystem*>(t.system)) s += t.seconds;
    return s;
}

Figures RunEngine(const Layout& l, int frames, bool batched) {
    ResetPeakRss();
    const double heapStart = HeapMb();
    Figures f;
    FrameLog log;
    InstructionCounter counter;
    {
        World world;
        world.clock().fixedDeltaTime = kStep;
        PhysicsSystem& physics = world.System<PhysicsSystem>();
        physics.SetGravity({0, kGravity, 0});
        world.CreateObject("Ground")->AddComponent<PlaneCollider>();
        std::vector<Rigidbody*> boxes;
        const float drag = -std::log(1.0f - kDamping); // our drag k is Bullet's damping 1 - e^-k
        for (int i = 0; i < l.n; ++i) {
            SceneObject* o = world.CreateObject("Box");
            o->transform().SetPosition(l.Box(i));
            Rigidbody* b = o->AddComponent<Rigidbody>();
            b->mass = 1;
            b->drag = drag;
            b->angularDrag = drag;
            o->AddComponent<BoxCollider>();
            boxes.push_back(b);
        }
        // No physics materials yet: friction goes straight to Bullet (restitution is 0 already).
        btCollisionObjectArray& objects = physics.bulletWorld().getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) objects[i]->setFriction(kFriction);

        std::vector<StressAgent*> agents;
        for (int i = 0; i < l.n; ++i) {
            SceneObject* o = world.CreateObject("Agent");
            o->transform().SetPosition(l.Agent(i));
            agents.push_back(o->AddComponent<StressAgent>());
        }
        StressCrowd* crowd = world.CreateObject("Crowd")->AddComponent<StressCrowd>();
        crowd->batched = batched;
        crowd->rays.resize(static_cast<std::size_t>(l.n));
        crowd->results.resize(static_cast<std::size_t>(l.n));
        for (int i = 0; i < l.n; ++i) {
            agents[static_cast<std::size_t>(i)]->crowd = crowd;
            agents[static_cast<std::size_t>(i)]->yaw = Layout::Yaw0(i);
            agents[static_cast<std::size_t>(i)]->slot = static_cast<std::size_t>(i);
        }

        FrameProfiler profiler;
        world.SetProfiler(&profiler);
        double t = 0;
        double agentsBefore = 0, physicsBefore = 0;
        const long long i0 = counter.Read();
        for (int frame = 0; frame < frames; ++frame) {
            t += kStep;
            const auto a = SteadyClock::now();
            l.Targets(t, crowd->targets);
            world.Step(kStep);
            const auto c = SteadyClock::now();
            log.frames.push_back(Seconds(a, c));
            const double agentsNow = profiler.Seconds(FrameProfiler::Work::FixedUpdate);
            const double physicsNow = PhysicsSeconds(profiler);
            log.agents += agentsNow - agentsBefore;
            log.physics += physicsNow - physicsBefore;
            agentsBefore = agentsNow;
            physicsBefore = physicsNow;
        }
        const long long i1 = counter.Read();
        if (!batched && i0 >= 0 && i1 >= 0) f.instrFrame = static_cast<double>(i1 - i0) / frames;
        world.SetProfiler(nullptr);
        CALLGRIND_DUMP_STATS_AT("agents");

        // The rays alone: origins and directions first.
        std::vector<std::pair<Vec3, Vec3>> casts;
        for (const StressAgent* a : agents) casts.emplace_back(a->transform().position(), Facing(a->yaw));
        const long long r0 = counter.Read();
        RaycastHit hit;
        CALLGRIND_TOGGLE_COLLECT;
        for (const auto& [from, dir] : casts) Physics::Raycast(from, dir, hit, kRayLength);
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT("rays");
        const long long r1 = counter.Read();
        if (r0 >= 0 && r1 >= 0) f.instrRay = static_cast<double>(r1 - r0) / l.n;

        double height = 0;
        int sleeping = 0;
        for (const Rigidbody* b : boxes) {
            height += b->transform().position().y;
            sleeping += b->bulletBody()->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
        }
        f.hits = static_cast<double>(crowd->hits);
        f.sleeping = sleeping;
        f.heapMb = HeapMb() - heapStart;
        f.height = height / l.n;
    }
    log.Finish(f);
    f.peakMb = static_cast<double>(StatusKb("VmHWM:")) / 1024.0;
    return f;
}

// ---- the table --------------------------------------------------------------------------------

Figures Median(std::vector<Figures> runs) {
    Figures m;
    auto med = [&](double Figures::*field) {
        std::vector<double> v;
        for (const Figures& r : runs) v.push_back(r.*field);
        std::sort(v.begin(), v.end());
        m.*field = v[v.size() / 2];
    };
    for (double Figures::*field : {&Figures::median, &Figures::p99, &Figures::max, &Figures::agents, &Figures::physics,
                                   &Figures::hits, &Figures::sleeping, &Figures::height, &Figures::peakMb,
                                   &Figures::heapMb, &Figures::instrFrame, &Figures::instrRay})
        med(field);
    return m;
}

void Print(const char* side, const Layout& l, int frames, const Figures& f, const Figures& raw) {
    char instrFrame[32] = "-", instrRay[32] = "-";
    if (f.instrFrame >= 0) std::snprintf(instrFrame, sizeof(instrFrame), "%.2fM", f.instrFrame / 1e6);
    if (f.instrRay >= 0) std::snprintf(instrRay, sizeof(instrRay), "%.0f", f.instrRay);
    const double hitDiff = raw.hits > 0 ? (f.hits - raw.hits) / raw.hits * 100.0 : 0.0;
    std::printf("%-9s %5d %6d %8.3f %8.3f %8.3f %8.3f %8.3f %9.0f %+6.2f%% %6.0f %6.3f %7.1f %7.1f %9s %7s %8.2f %7.3f\n",
                side, l.n, frames, f.median, f.p99, f.max, f.agents, f.physics, f.hits, hitDiff, f.sleeping, f.height,
                f.peakMb, f.heapMb, instrFrame, instrRay, f.median * 1e3 / l.n, f.median / raw.median);
}

long long DumpTotal(const std::string& path) {
    std::ifstream dump(path);
    std::string line;
    while (std::getline(dump, line))
        if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) return std::atoll(line.c_str() + line.find(':') + 1);
    return -1;
}

// Runs the "engine" side again under callgrind at each N, collecting only inside the agents'
// FixedUpdate (then the extra rays of the last frame): instructions an agent and a ray.
int CountInstructions(const char* self, const std::vector<int>& sizes, int frames) {
    if (!bench::ValgrindInstalled()) return 0;
    std::printf("\ninstructions (callgrind, engine side, one run of %d frames)\n", frames);
    std::printf("%5s %12s %10s %10s %10s %12s\n", "N", "an agent", "a ray", "agent x", "ray x", "log2 N x");
    int status = 0;
    double lastAgent = 0, lastRay = 0, lastLog = 0;
    for (int n : sizes) {
        TempDir dumps;
        const std::string out = (dumps.Path() / "cg.out").string();
        const std::string command = "valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=" + out + " '" +
                                    self + "' --n " + std::to_string(n) + " --runs 1 --frames " + std::to_string(frames) +
                                    " --only engine --no-instructions >/dev/null 2>&1";
        // Dumps: 1 the agents, 2 the rays, 3 the rest to the end (empty).
        const long long agents = std::system(command.c_str()) == 0 ? DumpTotal(out + ".1") : -1;
        const long long rays = agents >= 0 ? DumpTotal(out + ".2") : -1;
        if (agents < 0 || rays < 0) {
            std::printf("%5d no count\n", n);
            status = 1;
            continue;
        }
        const double agent = static_cast<double>(agents) / (static_cast<double>(n) * frames);
        const double ray = static_cast<double>(rays) / n;
        const double log = std::log2(static_cast<double>(std::max(n, 2)));
        if (lastAgent > 0) {
            std::printf("%5d %12.0f %10.0f %10.2f %10.2f %12.2f\n", n, agent, ray, agent / lastAgent, ray / lastRay,
                        log / lastLog);
        } else {
            std::printf("%5d %12.0f %10.0f %10s %10s %12s\n", n, agent, ray, "", "", "");
        }
        std::fflush(stdout);
        lastAgent = agent;
        lastRay = ray;
        lastLog = log;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes = {100, 500, 2000};
    int runs = 3, frames = 600;
    bool sizeGiven = false, instructions = true;
    const char* only = nullptr; // raw, engine or engine-mt: that side alone (for profiling)
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--no-instructions") == 0) instructions = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--n") == 0) {
            if (!sizeGiven) sizes.clear();
            sizeGiven = true;
            sizes.push_back(std::max(1, std::atoi(argv[i + 1])));
        } else if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--threads") == 0) {
            Physics::SetQueryThreads(std::max(1, std::atoi(argv[i + 1])));
        } else if (std::strcmp(argv[i], "--only") == 0) {
            only = argv[i + 1];
        } else if (std::strcmp(argv[i], "--frames") == 0) {
            frames = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    RegisterPhysicsTypes();
    TypeRegistry::Register<StressCrowd>();
    TypeRegistry::Register<StressAgent>();

    std::printf("stress scene: %d runs a size, medians; engine-mt uses %d threads\n", runs, Physics::queryThreads());
    std::printf("%-9s %5s %6s %8s %8s %8s %8s %8s %9s %7s %6s %6s %7s %7s %9s %7s %8s %7s\n", "side", "N", "frames",
                "median", "p99", "max", "agents", "physics", "hits", "vs raw", "asleep", "mean y", "peakRSS", "heap",
                "instr", "instr", "us a", "ratio");
    std::printf("%-9s %5s %6s %8s %8s %8s %8s %8s %9s %7s %6s %6s %7s %7s %9s %7s %8s %7s\n", "", "", "", "ms",
                "ms", "ms", "ms", "ms", "", "", "", "m", "MB", "MB", "a frame", "a ray", "agent", "to raw");
    for (int n : sizes) {
        const Layout l(n);
        std::vector<Figures> raw, one, threaded;
        const auto runs_ = [&](const char* side) { return !only || std::strcmp(only, side) == 0; };
        for (int r = 0; r < runs; ++r) {
            raw.push_back(runs_("raw") ? RunRaw(l, frames) : Figures{});
            one.push_back(runs_("engine") ? RunEngine(l, frames, false) : Figures{});
            threaded.push_back(runs_("engine-mt") ? RunEngine(l, frames, true) : Figures{});
        }
        const Figures rawM = Median(raw);
        Print("raw", l, frames, rawM, rawM);
        Print("engine", l, frames, Median(one), rawM);
        Print("engine-mt", l, frames, Median(threaded), rawM);
        std::fflush(stdout);
    }
    if (instructions) return CountInstructions(argv[0], sizes, frames);
    return 0;
}
