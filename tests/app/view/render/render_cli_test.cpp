// plexa-cli render: every example and fixture graph drawn into a PNG of the
// size it prints, or refused with the library's messages; bad options and
// unwritable files refused without writing anything.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A finished child process: status is its exit code, or -1 when it did not exit by itself (killed
// by a signal, say), so a crash never looks like one of the expected codes 0, 1 and 2.
struct result {
  int status;
  std::string out, err;
};

// Runs the command line tool with args and waits for it. The child's output goes to temporary
// files rather than pipes, because the parent reads only after waitpid: with a pipe, a child that
// filled the buffer would block while the parent waited for it.
result run(const std::vector<std::string> &args) {
  // mkstemp replaces the six X's in place, so these must be writable arrays, and the names found
  // here are needed again for reading and unlinking.
  char out_name[] = "/tmp/plexa-render-out-XXXXXX", err_name[] = "/tmp/plexa-render-err-XXXXXX";
  int out_fd = mkstemp(out_name), err_fd = mkstemp(err_name);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    std::vector<char *> argv;
    std::string cli = PLEXA_CLI_PATH;
    argv.push_back(cli.data());
    // execv wants pointers to non-const characters, hence the copy. argv points into these
    // strings, so they must stay alive and unchanged until the exec. The tool's path is argv[0],
    // which makes args[0] the subcommand.
    std::vector<std::string> copy = args;
    for (std::string &a : copy)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(cli.c_str(), argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and buffered output inherited
    // from the test process, which exit would run a second time.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(out_fd);
  close(err_fd);
  // Opening by name reads from the start. The descriptors from mkstemp share their offset with the
  // child's, which has moved past what it wrote.
  auto slurp = [](const char *p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out_name), slurp(err_name)};
  unlink(out_name);
  unlink(err_name);
  return r;
}

// Width and height from a PNG's header, or (0, 0).
std::pair<long, long> png_size(const std::string &path) {
  // The first 24 bytes hold the 8-byte signature, the length and type of the first chunk, then
  // width at offset 16 and height at 20. A missing or shorter file fails the read and gives (0,
  // 0).
  std::ifstream in(path, std::ios::binary);
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char *>(h), 24);
  if (!in || h[1] != 'P' || h[2] != 'N' || h[3] != 'G')
    return {0, 0};
  // PNG numbers are big-endian: bytes 0, 0, 3, 232 give 3 x 256 + 232 = 1000. The array is
  // unsigned, so bytes above 127 do not turn negative.
  auto be = [&](int i) { return (long)h[i] << 24 | (long)h[i + 1] << 16 | (long)h[i + 2] << 8 | h[i + 3]; };
  return {be(16), be(20)};
}

// A fresh directory for one test or one graph, removed with its contents in the destructor, which
// also runs when a failed ASSERT returns early.
struct scratch {
  std::string dir;
  scratch() {
    char t[] = "/tmp/plexa-render-cli-XXXXXX";
    dir = mkdtemp(t);
  }
  ~scratch() { fs::remove_all(dir); }
  std::string path(const std::string &name) const { return dir + "/" + name; }
  // Counts direct entries only; a subdirectory counts as one. The tests use it to notice leftover
  // files.
  int entries() const { return (int)std::distance(fs::directory_iterator(dir), fs::directory_iterator()); }
};

const std::string data = PLEXA_TEST_DATA_DIR;

} // namespace

TEST(RenderCli, EveryExampleAndFixture) {
  std::vector<std::string> files;
  for (const auto &f : fs::directory_iterator(data + "/../examples"))
    if (f.path().extension() == ".gdl")
      files.push_back(f.path().string());
  for (const auto &f : fs::recursive_directory_iterator(data + "/fixtures"))
    if (f.path().extension() == ".gdl")
      files.push_back(f.path().string());
  // A floor on the count, so that the loop cannot pass by having almost nothing to check.
  ASSERT_GT(files.size(), 10u);
  int drawn = 0, refused = 0;
  for (const std::string &file : files) {
    // A new directory per file: the entry counts below start from zero and cannot see an earlier
    // graph's picture.
    scratch s;
    std::string out = s.path("out.png");
    result r = run({"render", file, "--png", out});
    if (r.status == 0) {
      // "OUT: W x H pixels at scale S"
      long w = 0, h = 0;
      float scale = 0;
      // rfind at position 0 tests for a prefix. It has to stop the test on failure, since the
      // sscanf below skips out.size() characters and could otherwise start past the end of the
      // string.
      ASSERT_EQ(r.out.rfind(out + ": ", 0), 0u) << file << ": " << r.out;
      ASSERT_EQ(std::sscanf(r.out.c_str() + out.size(), ": %ld x %ld pixels at scale %f", &w, &h,
                            &scale),
                3)
          << r.out;
      EXPECT_EQ(png_size(out), std::make_pair(w, h)) << file;
      EXPECT_EQ(s.entries(), 1) << file; // no temporary file left
      drawn++;
    } else if (r.status == 2) {
      // A drawing larger than cairo's images at the graph's own scale.
      EXPECT_NE(r.err.find("--scale"), std::string::npos) << file << ": " << r.err;
      EXPECT_NE(r.err.find("pixels"), std::string::npos) << file << ": " << r.err;
      EXPECT_EQ(s.entries(), 0) << file;
    } else {
      EXPECT_EQ(r.status, 1) << file;
      EXPECT_NE(r.err.find("line"), std::string::npos) << file << ": " << r.err;
      EXPECT_EQ(s.entries(), 0) << file;
      refused++;
    }
  }
  // Graphs that end with status 2 are counted in neither total.
  EXPECT_GT(drawn, 10);
  EXPECT_GT(refused, 0);
}

TEST(RenderCli, ScaleAndSize) {
  scratch s;
  const std::string file = data + "/../examples/hello.gdl", out = s.path("h.png");
  result base = run({"render", file, "--png", out});
  ASSERT_EQ(base.status, 0) << base.err;
  // The three runs write the same file, so each size must be read before the next run replaces it.
  auto natural = png_size(out);
  result half = run({"render", file, "--png", out, "--scale", "0.5"});
  ASSERT_EQ(half.status, 0);
  auto small = png_size(out);
  // Allows for either rounding of an odd width: 101 halves to 50.5, and both 50 and 51 pass.
  EXPECT_NEAR(small.first, natural.first / 2.0, 1.0);
  EXPECT_NE(half.out.find("at scale 0.5"), std::string::npos);
  result sized = run({"render", file, "--png", out, "--size", "1000x900"});
  ASSERT_EQ(sized.status, 0);
  EXPECT_EQ(png_size(out), std::make_pair(1000L, 900L));
  EXPECT_NE(sized.out.find(": 1000 x 900 pixels at scale 1"), std::string::npos);
}

TEST(RenderCli, BadInputWritesNothing) {
  scratch s;
  const std::string good = data + "/../examples/hello.gdl";
  const std::string out = s.path("keep.png");
  { std::ofstream(out) << "old"; }
  // One refused command line: the exit status and a fragment that standard error must contain.
  // args[1] is the input file in each row, and the failure message prints it.
  struct row {
    std::vector<std::string> args;
    int status;
    std::string message;
  } rows[] = {
      {{"render", s.path("missing.gdl"), "--png", out}, 1,
       "plexa-cli: cannot open '" + s.path("missing.gdl") + "': No such file or directory"},
      {{"render", data + "/fixtures/load/fatal_missing_source.gdl", "--png", out}, 1, "line"},
      {{"render", good, "--png", s.path("no/such/dir/x.png")}, 1,
       "plexa-cli: cannot write '" + s.path("no/such/dir/x.png") + "': "},
      {{"render", good, "--png", out, "--scale", "0"}, 2, "--scale '0'"},
      {{"render", good, "--png", out, "--scale", "-1"}, 2, "--scale '-1'"},
      {{"render", good, "--png", out, "--scale", "abc"}, 2, "--scale 'abc'"},
      {{"render", good, "--png", out, "--size", "10x"}, 2, "--size '10x'"},
      {{"render", good, "--png", out, "--size", "0x10"}, 2, "--size '0x10'"},
      {{"render", good, "--png", out, "--size", "40000x10"}, 2, "--size '40000x10'"},
      {{"render", good, "--png", out, "--scale", "200"}, 2, "--scale"},
      {{"render", good}, 2, "usage: plexa-cli render"},
  };
  for (const row &r : rows) {
    result got = run(r.args);
    EXPECT_EQ(got.status, r.status) << r.args[1] << " " << got.err;
    EXPECT_NE(got.err.find(r.message), std::string::npos) << got.err;
    // Status 2 stands for a command line the tool will not take and brings the usage text; the
    // rows with status 1 are not checked for it.
    if (r.status == 2) {
      EXPECT_NE(got.err.find("usage: plexa-cli render FILE --png OUT"), std::string::npos);
    }
    // Read again after each row, so the failure shows up at the row that touched the file.
    std::ifstream in(out);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "old");
  }
  // Only keep.png may remain; this also catches a directory created for the row with the
  // unreachable output path.
  EXPECT_EQ(s.entries(), 1);
}
