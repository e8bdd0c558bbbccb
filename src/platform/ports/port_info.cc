#include "platform/ports/port_info.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ports/parallel_cards.h"

namespace fs = std::filesystem;

namespace {

// A path under root; "" and "/" are the running system.
std::string under(const std::string& root, const std::string& path) {
  std::string r = root;
  while (!r.empty() && r.back() == '/') r.pop_back();
  return r + path;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string first_line(const std::string& path) {
  std::string text = read_text(path);
  std::size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.pop_back();
  return text;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The last part of a symbolic link's target: sysfs names the device a link
// points to by its directory.
std::string link_name(const std::string& path) {
  std::error_code ec;
  fs::path target = fs::read_symlink(path, ec);
  return ec ? "" : target.filename().string();
}

// A number in the kernel's text: decimal, or hex after 0x. -1 when none.
long number_in(const std::string& text, int base = 0) {
  if (text.empty()) return -1;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, base);
  return end == text.c_str() ? -1 : value;
}

std::string hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// "N" of a name "prefixN", or -1.
int suffix_number(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  std::string digits = name.substr(prefix.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::atoi(digits.c_str());
}

ParportFacts read_port(const std::string& root, int number) {
  ParportFacts p;
  p.number = number;
  std::string name = "parport" + std::to_string(number);
  std::string dir = under(root, "/proc/sys/dev/parport/" + name);
  // base-addr is "base<TAB>base_hi" in decimal.
  std::istringstream base(read_text(dir + "/base-addr"));
  base >> p.base >> p.base_hi;
  p.irq = static_cast<int>(number_in(first_line(dir + "/irq"), 10));
  p.dma = static_cast<int>(number_in(first_line(dir + "/dma"), 10));
  p.modes = first_line(dir + "/modes");
  p.active = first_line(dir + "/devices/active");
  for (const std::string& device : names_in(dir + "/devices"))
    if (device != "active") p.devices.push_back(device);
  // ppdev's node links to the hardware; the port itself sits on the parport
  // bus, its link ending in HARDWARE/parportN.
  p.hardware = link_name(under(root, "/sys/class/ppdev/" + name + "/device"));
  if (p.hardware.empty()) {
    std::error_code ec;
    fs::path target = fs::read_symlink(under(root, "/sys/bus/parport/devices/" + name), ec);
    if (!ec && target.has_parent_path()) p.hardware = target.parent_path().filename().string();
  }
  return p;
}

unsigned hex_number(const std::string& text) {
  long value = number_in(text, 16);
  return value < 0 ? 0 : static_cast<unsigned>(value);
}

// A card that is not a parallel card by its class is read only when the
// kernel's multi-I/O driver knows it.
bool read_card(const std::string& dir, const std::string& address, PciParallelCard* out) {
  PciParallelCard card;
  card.address = address;
  long cls = number_in(first_line(dir + "/class"), 16);
  if (cls < 0) return false;
  card.cls = static_cast<unsigned>(cls);
  card.prog_if = card.cls & 0xFF;
  for (const char* id : {"vendor", "device"}) {
    std::string text = first_line(dir + "/" + id);
    if (text.rfind("0x", 0) == 0) text.erase(0, 2);
    (id[0] == 'v' ? card.vendor : card.device) = text;
  }
  std::vector<int> bars = parallel_bars_of_card(hex_number(card.vendor), hex_number(card.device),
                                                hex_number(first_line(dir + "/subsystem_vendor")),
                                                hex_number(first_line(dir + "/subsystem_device")));
  card.multi_io = !bars.empty();
  if ((card.cls >> 8) != 0x0701 && !card.multi_io) return false;
  // One line per region, BAR 0 first: start, end and flags, in hex;
  // IORESOURCE_IO is 0x100.
  std::istringstream lines(read_text(dir + "/resource"));
  std::string line;
  for (int bar = 0; std::getline(lines, line); ++bar) {
    unsigned long long start = 0, end = 0, flags = 0;
    if (bar > 5) break;
    if (std::sscanf(line.c_str(), "%llx %llx %llx", &start, &end, &flags) != 3) continue;
    if (!(flags & 0x100) || end <= start) continue;
    IoRange r{static_cast<unsigned>(start), static_cast<unsigned>(end), bar, false};
    // A parallel card's first I/O range is the port; the next one is its
    // extended control register.
    r.parallel =
        card.multi_io ? std::find(bars.begin(), bars.end(), bar) != bars.end() : card.io.empty();
    card.io.push_back(r);
  }
  card.driver = link_name(dir + "/driver");
  *out = card;
  return true;
}

std::string container_of(const std::string& root) {
  if (exists(under(root, "/.dockerenv"))) return "docker";
  if (exists(under(root, "/run/.containerenv"))) return "podman";
  std::string systemd = first_line(under(root, "/run/systemd/container"));
  if (!systemd.empty()) return systemd;
  std::string cgroup = read_text(under(root, "/proc/1/cgroup"));
  for (const char* kind : {"docker", "kubepods", "libpod", "lxc"})
    if (cgroup.find(kind) != std::string::npos) return kind;
  return "";
}

// "[none] integrity confidentiality": the word in brackets is in force.
std::string lockdown_of(const std::string& root) {
  std::string text = first_line(under(root, "/sys/kernel/security/lockdown"));
  std::size_t open = text.find('['), close = text.find(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return "";
  return text.substr(open + 1, close - open - 1);
}

// Field `index` of the colon-separated line of file whose field `key` is
// `value` (/etc/group, /etc/passwd).
std::string field_of(const std::string& file, int key, const std::string& value, int index) {
  std::istringstream lines(read_text(file));
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::stringstream s(line);
    std::string f;
    while (std::getline(s, f, ':')) fields.push_back(f);
    if (static_cast<int>(fields.size()) > std::max(key, index) && fields[key] == value)
      return fields[index];
  }
  return "";
}

std::string kind_of_card(unsigned prog_if) {
  switch (prog_if) {
    case 0x00: return "SPP";
    case 0x01: return "bidirectional";
    case 0x02: return "ECP";
    case 0x03: return "IEEE 1284";
    case 0xFE: return "IEEE 1284 device";
    default: return "programming interface " + hex(prog_if);
  }
}

// The card's parallel port: the I/O range the kernel's driver takes for it.
const IoRange* parallel_range(const PciParallelCard& card) {
  for (const IoRange& r : card.io)
    if (r.parallel) return &r;
  return nullptr;
}

std::string card_line(const PciParallelCard& card) {
  std::string line = "PCI card " + card.address + " (" + card.vendor + ":" + card.device + ", " +
                     (card.multi_io ? std::string("multi-I/O") : kind_of_card(card.prog_if)) + ")";
  if (!card.io.empty()) {
    line += ", I/O";
    for (const IoRange& r : card.io) line += " " + hex(r.start) + "-" + hex(r.end);
  }
  const IoRange* port = parallel_range(card);
  // Its serial ports come first on many multi-I/O cards: the parallel one is
  // the range the kernel's multi-I/O driver takes.
  if (card.multi_io && port)
    line += ", the parallel port is BAR " + std::to_string(port->bar) + " at " + hex(port->start);
  if (!card.driver.empty()) return line + ", driver " + card.driver;
  line += ", no driver bound, so no /dev/parportN comes of it";
  if (port) line += "; io:" + hex(port->start) + " drives it as root";
  return line;
}

std::string port_line(const ParportFacts& p) {
  std::string line = "parport" + std::to_string(p.number) + ": base " + hex(p.base);
  if (p.base_hi) line += " (" + hex(p.base_hi) + ")";
  line += p.irq >= 0 ? ", irq " + std::to_string(p.irq) : ", no irq";
  if (p.dma >= 0) line += ", dma " + std::to_string(p.dma);
  if (!p.modes.empty()) line += ", modes " + p.modes;
  return line;
}

bool pci_address(const std::string& name) {
  // dddd:bb:dd.f
  return name.size() == 12 && name[4] == ':' && name[7] == ':' && name[10] == '.';
}

std::string hardware_line(const ParportFacts& p) {
  std::string name = "parport" + std::to_string(p.number);
  if (p.hardware.empty()) return "";
  if (pci_address(p.hardware)) return name + " is on PCI card " + p.hardware;
  if (p.hardware.rfind("parport_pc", 0) == 0)
    return name + " was found at a fixed address (" + p.hardware + ")";
  return name + " is on the mainboard (ACPI/PnP device " + p.hardware + ")";
}

// Who else has the port: every device but ours keeps pic8prog's exclusive
// claim from being granted.
std::string holders_line(const ParportFacts& p) {
  std::string name = "parport" + std::to_string(p.number);
  if (p.devices.empty()) return "no driver holds " + name;
  std::string line = name + " is held by";
  for (std::size_t i = 0; i < p.devices.size(); ++i) {
    const std::string& d = p.devices[i];
    line += i ? ", " : " ";
    // The printer driver registers as "lp" on every port it takes.
    if (d == "lp")
      line += "lp (the printer driver: sudo rmmod lp)";
    else if (suffix_number(d, "ppdev") >= 0)
      line += d + " (a program through /dev/parport" + std::to_string(p.number) +
              ", perhaps another pic8prog)";
    else
      line += d;
  }
  return line;
}

std::string node_line(const NodeFacts& n, const SystemFacts& facts) {
  if (!n.exists)
    return n.path + ": no such node" +
           (facts.ppdev ? "" : " (ppdev is not loaded: sudo modprobe ppdev)");
  char mode[8];
  std::snprintf(mode, sizeof mode, "%03o", n.mode & 0777);
  std::string line = n.path + ": group " + n.group + ", mode " + mode + "; ";
  if (n.root) return line + "you are root";
  if (n.can_use) return line + (n.in_group ? "you are in group " + n.group : "you may use it");
  if (n.in_group)
    return line + "you are in group " + n.group +
           ", but it may not read and write the node: sudo chmod g+rw " + n.path;
  if (n.listed_in_group)
    return line + "you were added to group " + n.group +
           " after this login began: log in again (or newgrp " + n.group + ")";
  return line + "you are not in group " + n.group + ": sudo usermod -aG " + n.group +
         " $USER, then log in again";
}

const ParportFacts* port_numbered(const SystemFacts& facts, int number) {
  for (const ParportFacts& p : facts.ports)
    if (p.number == number) return &p;
  return nullptr;
}

std::string known_ports(const SystemFacts& facts) {
  if (facts.ports.empty()) return "the kernel knows no parallel port (sudo modprobe parport_pc)";
  std::string line = "the kernel knows";
  for (std::size_t i = 0; i < facts.ports.size(); ++i)
    line += (i ? ", parport" : " parport") + std::to_string(facts.ports[i].number) + " at " +
            hex(facts.ports[i].base);
  return line;
}

void add(std::vector<std::string>* lines, const std::string& line) {
  if (!line.empty()) lines->push_back(line);
}

}  // namespace

SystemFacts port_info_read_system(const std::string& root) {
  SystemFacts facts;
  std::vector<int> numbers;
  for (const std::string& name : names_in(under(root, "/proc/sys/dev/parport")))
    if (int n = suffix_number(name, "parport"); n >= 0) numbers.push_back(n);
  std::sort(numbers.begin(), numbers.end());
  for (int n : numbers) facts.ports.push_back(read_port(root, n));
  std::string pci = under(root, "/sys/bus/pci/devices");
  for (const std::string& address : names_in(pci)) {
    PciParallelCard card;
    if (read_card(pci + "/" + address, address, &card)) facts.cards.push_back(card);
  }
  facts.parport_pc = exists(under(root, "/sys/module/parport_pc"));
  facts.ppdev = exists(under(root, "/sys/module/ppdev"));
  facts.lp = exists(under(root, "/sys/module/lp"));
  facts.container = container_of(root);
  facts.lockdown = lockdown_of(root);
  std::string runtime = first_line(under(root, "/proc/sys/kernel/sched_rt_runtime_us"));
  std::string period = first_line(under(root, "/proc/sys/kernel/sched_rt_period_us"));
  if (!runtime.empty()) facts.rt_runtime_us = number_in(runtime, 10);
  if (!period.empty()) facts.rt_period_us = number_in(period, 10);
  return facts;
}

NodeFacts port_info_read_node(const std::string& root, const std::string& node,
                              const UserIds& user) {
  NodeFacts n;
  n.path = node;
  struct stat st {};
  if (stat(under(root, node).c_str(), &st) != 0) return n;
  n.exists = true;
  n.mode = st.st_mode & 07777;
  n.gid = st.st_gid;
  std::string gid = std::to_string(st.st_gid);
  n.group = field_of(under(root, "/etc/group"), 2, gid, 0);
  if (n.group.empty()) n.group = gid;
  n.in_group = user.gid == st.st_gid ||
               std::find(user.groups.begin(), user.groups.end(), st.st_gid) != user.groups.end();
  // usermod -aG writes /etc/group; the process keeps the groups of its login.
  std::string name = field_of(under(root, "/etc/passwd"), 2, std::to_string(user.uid), 0);
  std::string members = "," + field_of(under(root, "/etc/group"), 2, gid, 3) + ",";
  n.listed_in_group = !name.empty() && members.find("," + name + ",") != std::string::npos;
  bool rw_owner = (n.mode & 0600) == 0600 && st.st_uid == user.uid;
  bool rw_group = (n.mode & 0060) == 0060 && n.in_group;
  bool rw_other = (n.mode & 0006) == 0006;
  n.root = user.uid == 0;
  n.can_use = n.root || rw_owner || rw_group || rw_other;
  return n;
}

UserIds port_info_this_user() {
  UserIds user;
  user.uid = getuid();
  user.gid = getgid();
  int n = getgroups(0, nullptr);
  if (n > 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    n = getgroups(n, groups.data());
    for (int i = 0; i < n; ++i) user.groups.push_back(groups[static_cast<std::size_t>(i)]);
  }
  return user;
}

std::vector<std::string> port_info_lines(const SystemFacts& facts, const std::string& choice,
                                         const NodeFacts* node) {
  std::vector<std::string> lines;
  std::vector<std::string> cards_told;
  const ParportFacts* port = nullptr;
  if (choice.rfind("/dev/", 0) == 0) {
    if (node) add(&lines, node_line(*node, facts));
    int number = suffix_number(choice, "/dev/parport");
    if (number >= 0) {
      port = port_numbered(facts, number);
      if (!port) add(&lines, "no parport" + std::to_string(number) + ": " + known_ports(facts));
    }
  } else if (choice.rfind("io:", 0) == 0) {
    long base = number_in(choice.substr(3), 16);
    for (const ParportFacts& p : facts.ports)
      if (static_cast<long>(p.base) == base) port = &p;
    if (port) {
      add(&lines, "parport" + std::to_string(port->number) + " of the kernel is at " +
                      hex(static_cast<unsigned>(base)) + ": /dev/parport" +
                      std::to_string(port->number) + " drives it without root");
    } else {
      add(&lines, "no port of the kernel is at " + hex(static_cast<unsigned>(base)) + "; " +
                      known_ports(facts));
      for (const PciParallelCard& card : facts.cards)
        for (const IoRange& r : card.io)
          if (base >= r.start && base <= r.end) {
            add(&lines, card_line(card));
            cards_told.push_back(card.address);
          }
    }
  } else {
    add(&lines, known_ports(facts));
  }
  if (port) {
    add(&lines, port_line(*port));
    add(&lines, hardware_line(*port));
    for (const PciParallelCard& card : facts.cards)
      if (card.address == port->hardware) {
        add(&lines, card_line(card));
        cards_told.push_back(card.address);
      }
    add(&lines, holders_line(*port));
  }
  for (const PciParallelCard& card : facts.cards)
    if (std::find(cards_told.begin(), cards_told.end(), card.address) == cards_told.end())
      add(&lines, card_line(card));
  std::string loaded;
  for (auto [name, on] :
       {std::pair{"parport_pc", facts.parport_pc}, {"ppdev", facts.ppdev}, {"lp", facts.lp}})
    if (on) loaded += std::string(loaded.empty() ? "" : ", ") + name;
  add(&lines, "drivers loaded: " +
                  (loaded.empty() ? std::string("none of parport_pc, ppdev, lp") : loaded));
  if (!facts.container.empty())
    add(&lines, "running in a container (" + facts.container +
                    "): the port must be passed in, e.g. --device /dev/parport0");
  if (!facts.lockdown.empty())
    add(&lines, "kernel lockdown: " + facts.lockdown +
                    (facts.lockdown == "none" ? "" : " (io cannot be used; /dev/parportN can)"));
  if (facts.rt_runtime_us == -1)
    add(&lines, "real-time throttling is off (sched_rt_runtime_us -1)");
  else if (facts.rt_runtime_us >= 0 && facts.rt_period_us > 0)
    add(&lines, "real-time throttling is on: real-time processes get at most " +
                    std::to_string(facts.rt_runtime_us) + " us of every " +
                    std::to_string(facts.rt_period_us) +
                    " us (/proc/sys/kernel/sched_rt_runtime_us); pic8prog sleeps through its "
                    "long waits and stays far below that");
  return lines;
}
