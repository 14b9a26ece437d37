// The package energy reader on fake powercap trees (no machine here has powercap), with the
// time given by the test.
#include <string>

#include <gtest/gtest.h>

#include "fake_system_tree.h"
#include "monitor/cpu_power_rapl.h"

namespace {

using tarvik::cpu_power::RaplReader;
using tarvik_test::FakeSystemTree;

// The paths are relative to /sys and go through Tree.Sys before use, which is also the form in
// which the reader returns its domains.
const std::string kIntelDomain = "devices/virtual/powercap/intel-rapl/intel-rapl:0";
const std::string kMmio = "devices/virtual/powercap/intel-rapl-mmio/intel-rapl-mmio:0";
// In microjoules, like the counter itself. At 20 W it takes over three and a half hours to wrap,
// so no test using this range meets a wrap by accident.
constexpr std::uint64_t kRange = 262143328850;

// Rewrites only the counter and leaves the domain's name and range alone, so to the reader the
// same domain has moved on.
void SetEnergy(const FakeSystemTree& Tree, const std::string& Domain, std::uint64_t Microjoules)
{
    Tree.Write(Tree.Sys(Domain + "/energy_uj"), std::to_string(Microjoules) + "\n");
}

} // namespace

TEST(rapl, TwentyWatts)
{
    FakeSystemTree Tree;
    Tree.AddPowercapDomain(kIntelDomain, "package-0", 5000000, kRange);
    RaplReader Reader;
    double Watts = -1;
    EXPECT_FALSE(Reader.Sample(100.0, Watts)); // the first reading only stores
    EXPECT_TRUE(Reader.HasDomains());
    SetEnergy(Tree, kIntelDomain, 15000000);
    // 15000000 - 5000000 microjoules are 10 J, and over the 0.5 s between the two samples that is
    // 20 W.
    ASSERT_TRUE(Reader.Sample(100.5, Watts));
    EXPECT_DOUBLE_EQ(Watts, 20.0);
}

TEST(rapl, WrapsAtTheRange)
{
    FakeSystemTree Tree;
    // The tiny range puts the counter 100 below its wrap, so a later reading of 100 is a wrap and
    // not an error.
    Tree.AddPowercapDomain(kIntelDomain, "package-0", 900, 1000);
    RaplReader Reader;
    double Watts = -1;
    EXPECT_FALSE(Reader.Sample(10.0, Watts));
    SetEnergy(Tree, kIntelDomain, 100);
    ASSERT_TRUE(Reader.Sample(11.0, Watts));
    EXPECT_DOUBLE_EQ(Watts, 200.0 / 1000000.0); // 900 -> 100 over a range of 1000 = 200 uJ
}

TEST(rapl, RefusedSamplesStoreTheReading)
{
    FakeSystemTree Tree;
    // The reading lies above its own range. Correcting for a wrap would give 1000 - 1500 + 100 =
    // -400, which in unsigned arithmetic is a huge energy, so the reader has to refuse.
    Tree.AddPowercapDomain(kIntelDomain, "package-0", 1500, 1000);
    RaplReader Reader;
    // An odd starting value, to show further down that refused samples leave the output untouched.
    double Watts = -7;
    EXPECT_FALSE(Reader.Sample(10.0, Watts));
    // 1500 -> 100 with a range of 1000: the previous reading cannot have wrapped.
    SetEnergy(Tree, kIntelDomain, 100);
    EXPECT_FALSE(Reader.Sample(11.0, Watts));
    // A zero interval gives nothing either.
    SetEnergy(Tree, kIntelDomain, 300);
    // The time equals that of the sample before, so there is nothing to divide by, but 300 still
    // replaces 100 as the stored reading.
    EXPECT_FALSE(Reader.Sample(11.0, Watts));
    EXPECT_DOUBLE_EQ(Watts, -7.0);
    // The next sample computes from the stored reading (300).
    SetEnergy(Tree, kIntelDomain, 800);
    // 800 - 300 = 500 uJ over the second since 11.0. Had the refused sample not been stored, the
    // result would come from 700 uJ.
    ASSERT_TRUE(Reader.Sample(12.0, Watts));
    EXPECT_DOUBLE_EQ(Watts, 500.0 / 1000000.0);
}

TEST(rapl, MmioDomainGivesWay)
{
    // Whichever of the two the walk meets first, the domain outside the mmio path counts.
    for (bool bMmioFirst : {true, false}) {
        SCOPED_TRACE(bMmioFirst);
        FakeSystemTree Tree;
        // The order of creation may influence the order in which the directory lists its entries;
        // the expected result is the same both ways.
        if (bMmioFirst) {
            Tree.AddPowercapDomain(kMmio, "package-0", 1, kRange);
            Tree.AddPowercapDomain(kIntelDomain, "package-0", 1, kRange);
        } else {
            Tree.AddPowercapDomain(kIntelDomain, "package-0", 1, kRange);
            Tree.AddPowercapDomain(kMmio, "package-0", 1, kRange);
        }
        // The class view lists the same domain through a link.
        Tree.Link(Tree.Sys("class/powercap/intel-rapl-mmio:0"), Tree.Sys(kMmio));
        // Both domains are called "package-0" and stand for one package, so counting them both
        // would double its power.
        const auto Domains = RaplReader().DiscoverPackageDomains();
        ASSERT_EQ(Domains.size(), 1u);
        EXPECT_EQ(Domains[0], Tree.Sys(kIntelDomain));
    }
}

TEST(rapl, DomainsInNameOrder)
{
    FakeSystemTree Tree;
    Tree.AddPowercapDomain("devices/virtual/powercap/intel-rapl/intel-rapl:2", "package-2", 1, kRange);
    // The capital P must not matter, so the name is compared without regard to case.
    Tree.AddPowercapDomain("devices/virtual/powercap/intel-rapl/intel-rapl:10", "Package-10", 1, kRange);
    Tree.AddPowercapDomain("devices/virtual/powercap/intel-rapl/intel-rapl:0", "package-0", 1, kRange);
    // A part of package 0, whose energy the package's counter already includes; its name keeps it
    // out.
    Tree.AddPowercapDomain("devices/virtual/powercap/intel-rapl/intel-rapl:0/intel-rapl:0:0", "core", 1, kRange);
    // Domains 3, 4 and 5 each lack something a sample needs: a range above 0, the energy and range
    // files, and a counter that is a plain number.
    Tree.AddPowercapDomain("devices/virtual/powercap/intel-rapl/intel-rapl:3", "package-3", 1, 0);
    Tree.Write(Tree.Sys("devices/virtual/powercap/intel-rapl/intel-rapl:4/name"), "package-4\n");
    Tree.AddPowercapDomain("devices/virtual/powercap/intel-rapl/intel-rapl:5", "package-5", 1, kRange);
    Tree.Write(Tree.Sys("devices/virtual/powercap/intel-rapl/intel-rapl:5/energy_uj"), "12 joules\n");
    const auto Domains = RaplReader().DiscoverPackageDomains();
    // The order is that of the text and not of the numbers: ":10" comes before ":2" because '1'
    // sorts before '2'.
    const std::vector<std::string> Expected = {Tree.Sys("devices/virtual/powercap/intel-rapl/intel-rapl:0"),
                                               Tree.Sys("devices/virtual/powercap/intel-rapl/intel-rapl:10"),
                                               Tree.Sys("devices/virtual/powercap/intel-rapl/intel-rapl:2")};
    EXPECT_EQ(Domains, Expected);
}

TEST(rapl, DiscoveryAtMostEveryFiveSeconds)
{
    FakeSystemTree Tree;
    RaplReader Reader;
    double Watts = -1;
    // This search finds nothing, but its time of 100.0 still starts the five second wait.
    EXPECT_FALSE(Reader.Sample(100.0, Watts));
    EXPECT_FALSE(Reader.HasDomains());
    Tree.AddPowercapDomain(kIntelDomain, "package-0", 1000, kRange);
    EXPECT_FALSE(Reader.Sample(104.9, Watts));
    EXPECT_FALSE(Reader.HasDomains()); // not looked for again yet
    // Exactly five seconds are enough. The domain is found and its 1000 uJ stored, but there is no
    // earlier reading to compute from, so the sample still returns false.
    EXPECT_FALSE(Reader.Sample(105.0, Watts));
    EXPECT_TRUE(Reader.HasDomains());
    SetEnergy(Tree, kIntelDomain, 2001000);
    // 2001000 - 1000 uJ are 2 J, spent in one second.
    ASSERT_TRUE(Reader.Sample(106.0, Watts));
    EXPECT_DOUBLE_EQ(Watts, 2.0);

    // Reset forgets everything: the next call discovers at once.
    Reader.Reset();
    EXPECT_FALSE(Reader.HasDomains());
    // Only 1.5 s after the last search at 105.0, so without the reset the wait would still hold.
    EXPECT_FALSE(Reader.Sample(106.5, Watts));
    EXPECT_TRUE(Reader.HasDomains());
}

TEST(rapl, FailedReadForgetsAndRediscoversAtOnce)
{
    FakeSystemTree Tree;
    Tree.AddPowercapDomain(kIntelDomain, "package-0", 1000, kRange);
    RaplReader Reader;
    double Watts = -1;
    EXPECT_FALSE(Reader.Sample(50.0, Watts));
    // A blank counter file cannot be read as a number. The domain's directory is still there, so
    // it is the failed read that makes the reader drop its domains.
    Tree.Write(Tree.Sys(kIntelDomain + "/energy_uj"), "\n");
    EXPECT_FALSE(Reader.Sample(51.0, Watts));
    EXPECT_FALSE(Reader.HasDomains());
    // No 5 s wait: the domain is found again on the very next call, which only stores.
    SetEnergy(Tree, kIntelDomain, 3000);
    // The reading from before the failure is gone as well, so 3000 is stored as a first one and no
    // power is given.
    EXPECT_FALSE(Reader.Sample(51.5, Watts));
    EXPECT_TRUE(Reader.HasDomains());
    SetEnergy(Tree, kIntelDomain, 503000);
    // 503000 - 3000 uJ are 0.5 J, and over half a second that is 1 W.
    ASSERT_TRUE(Reader.Sample(52.0, Watts));
    EXPECT_DOUBLE_EQ(Watts, 1.0);
    // A range of 0 is a failed read too.
    Tree.Write(Tree.Sys(kIntelDomain + "/max_energy_range_uj"), "0\n");
    // The domain was accepted with a valid range, so this only fails because the range is read
    // again with the sample.
    EXPECT_FALSE(Reader.Sample(53.0, Watts));
    EXPECT_FALSE(Reader.HasDomains());
}

TEST(rapl, SeveralPackagesAddUp)
{
    FakeSystemTree Tree;
    const std::string Second = "devices/virtual/powercap/intel-rapl/intel-rapl:1";
    Tree.AddPowercapDomain(kIntelDomain, "package-0", 0, kRange);
    Tree.AddPowercapDomain(Second, "package-1", 0, kRange);
    RaplReader Reader;
    double Watts = -1;
    EXPECT_FALSE(Reader.Sample(1.0, Watts));
    SetEnergy(Tree, kIntelDomain, 3000000);
    SetEnergy(Tree, Second, 1000000);
    // The packages used 3 J and 1 J, together 4 J in two seconds. The energies are added, not
    // averaged.
    ASSERT_TRUE(Reader.Sample(3.0, Watts));
    EXPECT_DOUBLE_EQ(Watts, 2.0);
}
