/*
 * Writes a Login.INI into a temporary program folder, lets ReadLoginIni read it and compares the
 * global LoginIniSettings, along with CurrentExchangeDir and the printers the file registers.
 * These globals belong to the whole process, so every test reads its own file before looking at
 * them. The texts are encoded as GBK on the way to disk and cover defaults, derived values, a
 * refused number, a marker file left for the next start and printers that write PDF files.
 */
#include "foundation/loginini.h"
#include "foundation/text/gbk.h"
#include "foundation/paths.h"
#include "foundation/ui/printerhelpers.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <gtest/gtest.h>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_loginini {

// Points both the program folder and the current directory at the temporary folder. The old
// directory is put back in TearDown, which runs before dir is destroyed, so the process no longer
// stands in the folder by then.
class LoginIni : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(dir.path());
        cwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override { QDir::setCurrent(cwd); }
    void write(const QString& text) { dir.write("Login.INI", gbk::encode(text)); }
    TempFolder dir;
    QString cwd;
};

// Takes the program folder as an argument because one default, EWalletLogDir, is that folder
// itself.
void expectDefaults(const QString& programFolder) {
    const auto& s = LoginIniSettings;
    EXPECT_EQ(s.ServerName, kDefaultServerName);
    EXPECT_EQ(s.UserName, kDefaultUserName);
    EXPECT_EQ(s.LoginType, "0");
    EXPECT_EQ(s.ProductionServerName, "N");
    EXPECT_EQ(s.AutoLogin, "N");
    EXPECT_EQ(s.CardPorts, "1;");
    EXPECT_EQ(s.CardReaderModels, "MW-RD-Norvane;");
    EXPECT_EQ(s.PatientCardKinds, "SLE4442;");
    EXPECT_EQ(s.Yb96, 0);
    EXPECT_EQ(s.InsuranceProgram, "YYSFJK.EXE");
    EXPECT_EQ(s.RailwayProgram, "MTYYJK.EXE");
    EXPECT_EQ(s.AllowMultipleInstances, "N");
    EXPECT_EQ(s.DefaultWindowNo, "0");
    EXPECT_EQ(s.ErrorDisplayMode, "0");
    EXPECT_EQ(s.VoiceShow, "N");
    EXPECT_EQ(s.EWalletLogDir, programFolder);
    EXPECT_EQ(CurrentExchangeDir, "");
}

TEST_F(LoginIni, MissingEmptyOrGarbageFileGivesDefaults) {
    ReadLoginIni();
    expectDefaults(ProgramFolder());

    write("");
    ReadLoginIni();
    expectDefaults(ProgramFolder());

    QByteArray garbage;
    // A fixed formula gives the same bytes on every run. The multiplier is odd, so any 256 steps
    // in a row pass through all byte values; 4096 bytes hold each of them 16 times, line ends and
    // zero bytes included.
    for (int i = 0; i < 4096; ++i) garbage.append(static_cast<char>((i * 7919 + 13) % 256));
    dir.write("Login.INI", garbage);
    ReadLoginIni();
    EXPECT_EQ(LoginIniSettings.UserName, kDefaultUserName);
    EXPECT_EQ(LoginIniSettings.CardPorts, "1;");
}

TEST_F(LoginIni, ValuesAndDerivedFields) {
    // Section and key names mix upper and lower case here, and the values have blanks around them,
    // so the test also shows that names match in any case and values are trimmed.
    write("[main]\r\nSERVERNAME=/run/kv:5433/his\r\nUserName=his\r\n"
          "[ICK]\r\nCOM=2;3\r\nCOMIN=1\r\nYB96=16\r\n"
          "[LOGIN]\r\nAUTOLOGIN= Y \r\nAUTOUSER= 1001 \r\n"
          "[YBJK]\r\nDIR=D:\\YBJK\\\r\n"
          "[TLJK]\r\nCOMIN=0\r\n"
          "[OTHER]\r\nYBJKLB=SYGZ\r\nSFDXTYX=Y\r\nCKTCXG=Y\r\n"
          "[DZQBJK]\r\nDIR=wallet\r\n"
          "[Printer]\r\nFPPrint=发票打印机\r\n");
    ReadLoginIni();
    const auto& s = LoginIniSettings;
    EXPECT_EQ(s.ServerName, "/run/kv:5433/his");
    EXPECT_EQ(s.UserName, "his");
    // The list is closed with a semicolon when the file leaves it out, the same form as the
    // default "1;".
    EXPECT_EQ(s.CardPorts, "2;3;");
    EXPECT_EQ(s.Yb96, 16);
    EXPECT_EQ(s.AutoLogin, "Y");
    EXPECT_EQ(s.AutoUser, "1001");
    EXPECT_EQ(s.InsuranceDir, "/YBJK/");
    EXPECT_EQ(CurrentExchangeDir, "/YBJK/");
    EXPECT_EQ(s.RuralCoopDir, "/YBJK/") << "[NHJK] DIR falls back to [YBJK] DIR";
    EXPECT_EQ(s.InsuranceReaderInInterface, "1") << "defaults to [ICK] COMIN";
    EXPECT_EQ(s.RailwayReaderInInterface, "0");
    EXPECT_EQ(s.InsuranceInterfaceKind, "sygz");
    EXPECT_EQ(s.AllowMultipleInstances, "Y");
    EXPECT_EQ(s.ReleaseWindowOnExit, "Y");
    // A relative folder is taken from the program folder and gets a closing slash.
    EXPECT_EQ(s.EWalletLogDir, ProgramFolder() + "wallet/");
    EXPECT_EQ(s.InvoicePrinter, "发票打印机");
}

TEST_F(LoginIni, NonIntegerYb96FailsTheRead) {
    write("[ICK]\r\nYB96=abc\r\n");
    try {
        ReadLoginIni();
        // Reached only if no exception came. FAIL records the failure and returns, so it does not
        // end up in the catch below.
        FAIL() << "a bad YB96 was accepted";
    } catch (const std::invalid_argument& e) {
        // The message has to quote the bad text, so that whoever reads it can find the entry.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("abc"));
    }
}

// The first read reports the test build and leaves csbb.ini behind; the second finds that file and
// reports N, although CSBB=Y still stands in the settings.
TEST_F(LoginIni, TestBuildMarkerIsWrittenOnce) {
    write("[OTHER]\r\nCSBB=Y\r\n");
    ReadLoginIni();
    EXPECT_EQ(LoginIniSettings.TestVersion, "Y");
    QFile marker(dir.file("csbb.ini"));
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_TRUE(gbk::decode(marker.readAll()).startsWith("测试版本，不可给用户正式使用！\r\n"));
    marker.close();
    ReadLoginIni();
    EXPECT_EQ(LoginIniSettings.TestVersion, "N") << "from the second start on the build counts as normal";
}

TEST_F(LoginIni, FileNameLetterCaseDoesNotMatter) {
    // Bypasses write(), which uses the spelling Login.INI. On a file system that tells case apart
    // these are two different names.
    dir.write("login.ini", gbk::encode("[MAIN]\r\nUSERNAME=lower\r\n"));
    ReadLoginIni();
    EXPECT_EQ(LoginIniSettings.UserName, "lower");
}

// A workstation without a print server prints into a folder, one file per job.
TEST_F(LoginIni, PdfPrintersWriteOneFilePerJobIntoTheirFolder) {
    write("[Printer]\r\nFPPrint=发票打印机\r\n[PDFPrinters]\r\n发票打印机=printed\\\r\n");
    // Taken before the read, because reading the file may itself set a default printer.
    const QString before = CurrentDefaultPrinterName();
    ReadLoginIni();
    EXPECT_TRUE(PrinterNames().contains("发票打印机"));
    // The PDF printer becomes the default only where there was none, so on a machine with a
    // printer these two checks are left out.
    if (QPrinterInfo::defaultPrinterName().isEmpty() && before.isEmpty()) {
        EXPECT_EQ(CurrentDefaultPrinterName(), "发票打印机");
        EXPECT_EQ(StartupDefaultPrinter, "发票打印机");
    }
    QStringList files;
    for (int job = 0; job < 2; ++job) {
        QPrinter p;
        ASSERT_TRUE(ConfigurePrinter(p, "发票打印机"));
        files << p.outputFileName();
    }
    // Both jobs are set up within moments of each other, so a name made from the printer and a
    // coarse time alone would not do.
    EXPECT_NE(files[0], files[1]);
    EXPECT_TRUE(files[0].startsWith(dir.path() + "/printed/发票打印机-")) << files[0].toStdString();
    EXPECT_TRUE(QDir(dir.path() + "/printed").exists());
    // The registered printers and the start-up default are global and would otherwise be seen by
    // later tests.
    RemovePdfPrinters();
    StartupDefaultPrinter.clear();
}

}  // namespace test_loginini
