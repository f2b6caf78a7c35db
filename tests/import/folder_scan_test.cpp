#include "import/folder_scan.h"
#include "support/recording_host.h"
#include "support/run_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QByteArray Ftdna = "Name,Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs\r\n"
                         "\"T\",\"M\",\"1\",\"1\",\"2000000\",\"9\",\"500\"\r\n";

struct ScanTest : ::testing::Test {
    RunFixture fx;
    RecordingHost host;
    void SetUp() override
    {
        fx.state.host = &host;
        fx.state.FormReady = true;
        fx.state.TypeA = "FTDNA";
        fx.state.Form.FolderBCheckBox.Checked = true;
    }
    QString Folder(const QString &sub = "B") const { return QDir::cleanPath(fx.Path(sub)); }
    QStringList FileNames() const
    {
        QStringList out;
        for (const QString &f : fx.state.PersonBFiles)
            out << QFileInfo(f).fileName();
        out.sort();
        return out;
    }
};

}  // namespace

TEST_F(ScanTest, NestedFoldersMixedVendorsAndFileA)
{
    const QString fileA = fx.WriteFile("B/1_Chromosome_Browser_Results_a.csv", Ftdna);
    fx.WriteFile("B/2_chromosome_browser_results_b.CSV", Ftdna);  // letter case of the mask ignored
    fx.WriteFile("B/sub/deep/3_Chromosome_Browser_Results_c.csv", Ftdna);
    fx.WriteFile("B/4_Chromosome_Browser_Results_d.csv", "not a match file\r\n");
    fx.WriteFile("B/csvsegmatch_x.csv", "PrimaryKit,MatchedKit\r\nA1,B2\r\n");
    fx.state.FileAName = fileA;

    ScanFolderB(fx.state, Folder());
    EXPECT_EQ(fx.state.Form.FolderBLabel.Caption, "2 FTDNA files");
    EXPECT_EQ(fx.state.Form.FolderBLabel.FontColor, ColorGreen);
    EXPECT_EQ(FileNames(), QStringList({"2_chromosome_browser_results_b.CSV"}));
    EXPECT_EQ(fx.state.PersonBFileCount, 1);
    EXPECT_EQ(fx.state.FolderBName, Folder());
    EXPECT_EQ(fx.state.FolderHistory.value(0), Folder());

    fx.state.Form.InclSubBCheckBox.Checked = true;
    ScanFolderB(fx.state, Folder());
    EXPECT_EQ(fx.state.Form.FolderBLabel.Caption, "3 FTDNA files");
    EXPECT_EQ(FileNames(), QStringList({"2_chromosome_browser_results_b.CSV", "3_Chromosome_Browser_Results_c.csv"}));
    EXPECT_EQ(host.PumpCount, 0);
}

TEST_F(ScanTest, MissingEmptyAndUntickedFolders)
{
    fx.state.PersonBFiles = {"keep"};
    ScanFolderB(fx.state, "");
    EXPECT_EQ(fx.state.Form.FolderBLabel.Caption, "*** Folder does not exist");
    EXPECT_EQ(fx.state.Form.FolderBLabel.FontColor, ColorRed);
    ScanFolderB(fx.state, fx.Path("nowhere"));
    EXPECT_EQ(fx.state.Form.FolderBComboBox.Text, fx.Path("nowhere"));
    EXPECT_EQ(fx.state.PersonBFiles, QStringList({"keep"}));

    QDir().mkpath(Folder("E"));
    fx.state.Form.FolderBCheckBox.Checked = false;
    fx.state.Form.FolderBLabel.Caption = "before";
    ScanFolderB(fx.state, Folder("E"));
    EXPECT_EQ(fx.state.Form.FolderBLabel.Caption, "before");
    EXPECT_TRUE(fx.state.FolderBName.isEmpty());

    fx.state.Form.FolderBCheckBox.Checked = true;
    fx.state.TypeA.clear();
    ScanFolderB(fx.state, Folder("E"));
    EXPECT_EQ(fx.state.Form.FolderBLabel.Caption, "0  files");
    EXPECT_EQ(fx.state.Form.FolderBLabel.FontColor, ColorRed);
    EXPECT_TRUE(fx.state.PersonBFiles.isEmpty());
}

TEST_F(ScanTest, OnlyFileAInFolder)
{
    fx.state.FileAName = fx.WriteFile("B/1_Chromosome_Browser_Results_a.csv", Ftdna);
    fx.state.Form.InclSubBCheckBox.Checked = true;
    ScanFolderB(fx.state, Folder());
    EXPECT_EQ(fx.state.Form.FolderBLabel.Caption, "Only File A is in Folder/Subf");
    EXPECT_EQ(fx.state.Form.FolderBLabel.FontColor, ColorRed);
    EXPECT_TRUE(fx.state.PersonBFiles.isEmpty());
    EXPECT_EQ(fx.state.PersonBFileCount, 0);
}

TEST_F(ScanTest, WaitMessageFromTenFiles)
{
    for (int n : {9, 10}) {
        const QString sub = QString("N%1").arg(n);
        for (int i = 0; i < n; ++i)
            fx.WriteFile(QString("%1/%2_Chromosome_Browser_Results_x.csv").arg(sub).arg(i), Ftdna);
        host.PumpCount = 0;
        fx.state.Form.RunButton.Enabled = true;
        fx.state.Form.PressRunLabel.Caption.clear();
        QString seenAtPump;
        host.OnPump = [&] { seenAtPump = fx.state.Form.PressRunLabel.Caption; };
        ScanFolderB(fx.state, Folder(sub));
        EXPECT_EQ(host.PumpCount, n >= 10 ? 1 : 0);
        EXPECT_EQ(fx.state.Form.RunButton.Enabled, n < 10);
        if (n >= 10) {
            EXPECT_EQ(seenAtPump, "*** Checking 10 segment match files in Folder B.  Please wait...");
        }
        EXPECT_EQ(fx.state.PersonBFiles.size(), n);
    }
}

TEST_F(ScanTest, TwentyThreeAndMeMasksAndDnaGedcomFilter)
{
    fx.state.TypeA = "23andMe";
    fx.WriteFile("B/Ann_relatives_download.csv", "Display Name,Surname\r\nX,Y\r\n");
    fx.WriteFile("B/kit_23andMe_FIA.csv", "Person1,Person2\r\nA,B\r\n");
    fx.WriteFile("B/Combined_23andMe_FIA.csv", "Person1,Person2\r\nA,B\r\n");
    ScanFolderB(fx.state, Folder());
    EXPECT_EQ(FileNames(), QStringList({"Ann_relatives_download.csv", "kit_23andMe_FIA.csv"}));
    EXPECT_EQ(fx.state.Form.FolderBLabel.Caption, "2 23andMe files");
}
