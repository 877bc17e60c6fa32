// The book labels: ZPL bytes, the printer entry's split, the label engine's
// run and its messages, the raw document, and the CUPS queue itself.

#include "library/EtiquettesLivres.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "library/Class_Bibliotheque.h"
#include "library/ImprimanteBrute.h"
#include "library/LibrarySchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace etiquettes_livres_test {

// Follows a book label from its text to the print queue. A first group checks the ZPL bytes
// against this template filled in by Attendu, then feeds in random titles that are decoded again.
// A second group runs the label engine and the raw queue through recording fakes, with a scripted
// responder standing in for the message boxes. The CUPS tests start a private scheduler and
// compare what its queue wrote with what was sent, and skip when it cannot run. The last test
// builds labels from saved and reloaded books.
const QByteArray kEtiqModele =
    "^XA^CI27^FO25,37^FB500,1,0,C,50^A0B,18,0^FD[LIBELLE]^FS^FO60,150,0^BKB,N,100,n,n,A,B^FD[CODEBARRE]^FS"
    "^FO170,37^FB500,1,0,C,50^A1B,14,0^FD[CODEBARRE]^FS^XZ";

// The line as the plain template gives it, title bytes given.
QByteArray Attendu(const QByteArray &titre, const QByteArray &code)
{
    QByteArray l = kEtiqModele;
    // Fills both number fields, the bar code and the readable line. It must run before the title
    // goes in, or a title containing [CODEBARRE] would be rewritten too.
    l.replace("[CODEBARRE]", code);
    l.replace("[LIBELLE]", titre);
    return l;
}

TEST(EtiquettesZpl, LinesFollowTheTemplateInWindows1252)
{
    // Expected bytes are cut into two literals where a hex escape is followed by a letter such as
    // c or d: C++ would read "\xE9cole" as one longer escape, since c is itself a hex digit.
    const struct
    {
        QString titre;
        QByteArray octets;
    } cas[] = {
        {QStringLiteral("Le Petit Prince"), "Le Petit Prince"},
        {QStringLiteral("Élève à l'école — 5 €"), "\xC9l\xE8ve \xE0 l'\xE9"
                                                  "cole \x97 5 \x80"},
        // The number goes in first: a title naming the field keeps it.
        {QStringLiteral("Guide [CODEBARRE] [LIBELLE]"), "Guide [CODEBARRE] [LIBELLE]"},
        // Outside the code page, and a line break.
        {QStringLiteral("Gödel ő 🙂"), "G\xF6"
                                           "del ? ?"},
        {QStringLiteral("Tome 1\r\nTome 2"), "Tome 1  Tome 2"},
        // DEL and a C1 control, which Windows-1252 leaves unused, are controls too.
        {QStringLiteral("A") + QChar(0x81) + QChar(0x7F) + QStringLiteral("B"), "A  B"},
        {QString(), ""},
    };
    for (const auto &c : cas)
        EXPECT_EQ(LigneZpl({c.titre, QStringLiteral("000042003")}), Attendu(c.octets, "000042003"))
            << c.titre.toStdString();
}

TEST(EtiquettesZpl, CaretsAndTildesAreHexEscapesInTheTitleFieldOnly)
{
    // The caret (0x5E) and the tilde (0x7E) turn the hexadecimal mode on. The underscore (0x5F) is
    // then the escape sign, so it has to be escaped as well, while é stays a plain code page byte.
    const QByteArray ligne = LigneZpl({QStringLiteral("C^T~a_b é"), QStringLiteral("000007001")});
    QByteArray attendu = Attendu("C_5ET_7Ea_5Fb \xE9", "000007001");
    // The font command ^A0B,18,0 occurs in the title field alone, so this replacement leaves the
    // two number fields as they were.
    attendu.replace("^A0B,18,0^FD", "^A0B,18,0^FH^FD");
    EXPECT_EQ(ligne, attendu);
    // Only one field is read in hexadecimal; the numbers keep the template.
    EXPECT_EQ(ligne.count("^FH"), 1);
    // An underscore alone needs no escape.
    EXPECT_EQ(LigneZpl({QStringLiteral("a_b"), QStringLiteral("1")}), Attendu("a_b", "1"));
}

TEST(EtiquettesZpl, OneDocumentHoldsEveryLabelEachEndingInCrLf)
{
    const QList<TEtiquetteLivre> etiquettes = {{QStringLiteral("A"), QStringLiteral("000001001")},
                                               {QStringLiteral("B"), QStringLiteral("000001002")},
                                               {QStringLiteral("C"), QStringLiteral("000002001")}};
    EXPECT_EQ(DocumentZpl(etiquettes), Attendu("A", "000001001") + "\r\n" + Attendu("B", "000001002") +
                                           "\r\n" + Attendu("C", "000002001") + "\r\n");
    // With no labels there is not even a closing CR LF, so an empty result can stand for "nothing
    // to print".
    EXPECT_TRUE(DocumentZpl({}).isEmpty());
}

// Titles of any Unicode (lone surrogates, controls, carets, tildes, the
// escape's own underscore): each label keeps the template around its title,
// one ^XA...^XZ block a line, bytes of the code page only, and the title
// field reads back as the title, with no caret or tilde left raw.
TEST(EtiquettesZpl, TitresAuHasard)
{
    // The fixed seed draws the same titles on each run, so a failure can be reproduced.
    QRandomGenerator random(2027);
    // Characters are drawn from here one at a time, so the command text at the end only adds
    // weight: 5 of the 24 characters are a caret or a tilde.
    const QString pieges = QStringLiteral("^~_[]{}\r\n\t€éŒ ") + QChar(0) + QStringLiteral("^XZ^XA~JA");
    // Stops just before the point where a line continues with either ^FD or ^FH^FD, so it matches
    // both forms.
    const QByteArray tete = "^XA^CI27^FO25,37^FB500,1,0,C,50^A0B,18,0";
    int echappes = 0;
    for (int round = 0; round < 3000; ++round) {
        QList<TEtiquetteLivre> etiquettes;
        const int n = 1 + random.bounded(3);
        for (int i = 0; i < n; ++i) {
            QString titre;
            // Lengths run from 0 to 13 draws, so empty titles come up too.
            const int longueur = random.bounded(14);
            for (int k = 0; k < longueur; ++k) {
                switch (random.bounded(4)) {
                case 0:
                    titre += pieges.at(random.bounded(int(pieges.size())));
                    break;
                case 1: // any unit of the basic plane, surrogates alone included
                    titre += QChar(char16_t(random.bounded(0x10000)));
                    break;
                case 2: {
                    // Reaches from U+10000 to U+10FFFF, the last code point. Each one adds two
                    // units to the title, a surrogate pair.
                    const char32_t cp = char32_t(0x10000 + random.bounded(0x100000));
                    titre += QString::fromUcs4(&cp, 1);
                    break;
                }
                default:
                    // Covers 0x20 to 0xFF, so DEL and the C1 controls turn up among the Latin
                    // letters.
                    titre += QChar(char16_t(0x20 + random.bounded(0xE0)));
                }
            }
            // Numbers are padded with zeros to nine digits: 42003 becomes 000042003.
            etiquettes.append(
                {titre, QStringLiteral("%1").arg(random.bounded(1000000000), 9, 10, QLatin1Char('0'))});
        }
        const QByteArray document = DocumentZpl(etiquettes);
        ASSERT_TRUE(document.endsWith("\r\n"));
        QList<QByteArray> lignes;
        // Cutting at CR LF is reliable because line breaks inside a title become spaces. A label
        // ending at offset 300 makes the next one start at 302.
        for (qsizetype debut = 0; debut < document.size();) {
            const qsizetype fin = document.indexOf("\r\n", debut);
            ASSERT_GE(fin, 0);
            lignes << document.mid(debut, fin - debut);
            debut = fin + 2;
        }
        // Must stop the test on a mismatch, because the loop below uses the same index in both
        // lists.
        ASSERT_EQ(lignes.size(), etiquettes.size());
        for (int i = 0; i < lignes.size(); ++i) {
            const QByteArray &ligne = lignes.at(i);
            const QString &titre = etiquettes.at(i).Titre;
            SCOPED_TRACE(titre.toStdString());
            EXPECT_EQ(ligne.count("^XA"), 1);
            EXPECT_EQ(ligne.count("^XZ"), 1);
            for (const char b : ligne) {
                // Plain char may be signed, in which case bytes from 0x80 up would compare as
                // negative numbers.
                const auto u = static_cast<unsigned char>(b);
                EXPECT_GE(u, 32);
                EXPECT_NE(u, 0x7F);
                // Holes of Windows-1252.
                EXPECT_TRUE(u != 0x81 && u != 0x8D && u != 0x8F && u != 0x90 && u != 0x9D) << int(u);
            }
            // The template stands whole around the title field.
            ASSERT_TRUE(ligne.startsWith(tete));
            const bool hexa = ligne.mid(tete.size()).startsWith("^FH^FD");
            // The mode must be on exactly when the title holds a caret or a tilde. A title with
            // only underscores has to stay in the plain form.
            EXPECT_EQ(hexa, titre.contains(u'^') || titre.contains(u'~'));
            // Skips the six bytes of ^FH^FD or the three of ^FD to land on the first byte of the
            // title.
            const qsizetype debut = tete.size() + (hexa ? 6 : 3);
            // The end of the line is rebuilt from the known number and matched from the right, so
            // nothing inside the title can be taken for the end of its field.
            const QByteArray queue =
                "^FS^FO60,150,0^BKB,N,100,n,n,A,B^FD" + etiquettes.at(i).CodeBarre.toLatin1() +
                "^FS^FO170,37^FB500,1,0,C,50^A1B,14,0^FD" + etiquettes.at(i).CodeBarre.toLatin1() + "^FS^XZ";
            // The length computed next would be wrong if the tail did not match, hence the
            // assertion that ends the test.
            ASSERT_TRUE(ligne.endsWith(queue));
            const QByteArray champ = ligne.mid(debut, ligne.size() - queue.size() - debut);
            EXPECT_FALSE(champ.contains('^'));
            EXPECT_FALSE(champ.contains('~'));
            // Read back as the printer reads it: escapes undone, code page.
            QByteArray lu;
            for (qsizetype k = 0; k < champ.size(); ++k) {
                // In a plain field an underscore is just a character and must not be decoded.
                if (hexa && champ.at(k) == '_') {
                    // Two digits must follow the underscore inside the field; an escape cut short
                    // at its end fails here.
                    ASSERT_LE(k + 2, champ.size() - 1);
                    bool ok = false;
                    // For example _5E gives 0x5E, the caret.
                    lu += char(champ.mid(k + 1, 2).toInt(&ok, 16));
                    ASSERT_TRUE(ok);
                    // Together with the loop's own step this moves three bytes on, past the
                    // underscore and its two digits.
                    k += 2;
                    ++echappes;
                } else {
                    lu += champ.at(k);
                }
            }
            QString attendu;
            for (qsizetype k = 0; k < titre.size(); ++k) {
                const QChar c = titre.at(k);
                // A whole pair is one character outside the code page and gives a single question
                // mark. A lone surrogate takes the other branch and is judged as a unit of its
                // own.
                if (c.isHighSurrogate() && k + 1 < titre.size() && titre.at(k + 1).isLowSurrogate()) {
                    attendu += u'?';
                    ++k;
                } else {
                    // The range is tested on the Unicode value, not on the byte: the euro sign is
                    // U+20AC and so no control, although its byte is 0x80.
                    const bool controle = c.unicode() < 32 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
                    // Controls are settled first and become spaces; then a character without a
                    // code becomes a question mark, and the rest must come back unchanged.
                    attendu += controle ? QChar(u' ') : Cp1252Code(c) < 0 ? QChar(u'?') : c;
                }
            }
            QString relu;
            for (const char b : lu)
                relu += Cp1252Char(static_cast<unsigned char>(b));
            EXPECT_EQ(relu, attendu);
        }
    }
    // Makes sure the escape branch above was really exercised. About 6000 labels of 6.5 draws on
    // average hold some 2000 carets and tildes, so 500 leaves a wide margin.
    EXPECT_GT(echappes, 500);
}

TEST(EtiquettesImprimantes, EntriesSplitAtTheFirstOnAndTheZebraIsFoundByModel)
{
    // The separator is the word with a space on both sides: "Salon Dymo" contains "on" but stays
    // whole. Without a separator the entire entry is the name and the port is empty.
    const struct
    {
        const char *entree, *nom, *port;
    } cas[] = {{"DYMO LabelWriter 450 on USB001", "DYMO LabelWriter 450", "USB001"},
               {"DYMO", "DYMO", ""},
               {"A on B on C", "A", "B on C"},
               {"Salon Dymo", "Salon Dymo", ""},
               {"", "", ""}};
    for (const auto &c : cas)
        EXPECT_EQ(SepareImprimantePort(QString::fromUtf8(c.entree)),
                  (TImprimantePort{QString::fromUtf8(c.nom), QString::fromUtf8(c.port)}))
            << c.entree;
    EXPECT_TRUE(EstImprimanteZebra(QStringLiteral("Zebra_ZD220-203dpi")));
    // Letter case counts, and the next sample shows that a model name one digit short is refused
    // as well.
    EXPECT_FALSE(EstImprimanteZebra(QStringLiteral("zebra zd220")));
    EXPECT_FALSE(EstImprimanteZebra(QStringLiteral("ZD22")));
}

// The label engine, recording what it is asked.
class MoteurEnregistreur : public ILabelEngine
{
public:
    // The names FindObject accepts. A test removes one to imitate a label description that lacks
    // the field.
    QStringList objets = {QStringLiteral("TitreLivre"), QStringLiteral("NomEcole"),
                          QStringLiteral("CodeBarre")};
    bool ouvrable = true;
    // Makes Print fail and also selects which text ErrorText returns.
    bool refuse = false;
    QString ouvert;
    // Values stay from one label to the next, as nothing clears the map, so a field left unset
    // would show up in imprimees with the previous label's text.
    QMap<QString, QString> textes;
    QStringList imprimees; // "title|code|printer|port|copies|option"

    bool OpenLabel(const QString &fichier) override
    {
        // Recorded even when the opening is going to fail, so an empty value proves that no
        // opening was attempted.
        ouvert = fichier;
        return ouvrable;
    }
    bool FindObject(const QString &nom) override { return objets.contains(nom); }
    void SetObjectText(const QString &nom, const QString &texte) override { textes[nom] = texte; }
    bool Print(const QString &imprimante, const QString &port, int copies, int option) override
    {
        // A refused label leaves no trace in imprimees, so that list holds only what was accepted.
        if (refuse)
            return false;
        // The school name falls back to "?" when it was never set, which tells a missing call
        // apart from a field deliberately set to empty text.
        imprimees << QStringList{textes.value(QStringLiteral("TitreLivre")),
                                 textes.value(QStringLiteral("CodeBarre")),
                                 textes.value(QStringLiteral("NomEcole"), QStringLiteral("?")),
                                 imprimante,
                                 port,
                                 QString::number(copies),
                                 QString::number(option)}
                         .join(u'|');
        return true;
    }
    QString ErrorText() const override
    {
        return refuse ? QStringLiteral("Papier épuisé") : QStringLiteral("illisible");
    }
};

class EtiquettesMoteur : public ::testing::Test
{
protected:
    // The description file has to exist before a run, but the fake engine never reads it, so its
    // content does not matter.
    EtiquettesMoteur()
    {
        QFile f(dossier.filePath(kFichierEtiquetteLivre));
        f.open(QIODevice::WriteOnly);
        f.write("{}");
    }

    // Runs the labels with the fixture's engine slot and factory. Both outlive the call, so a
    // second run in the same test meets the engine left by the first.
    int Lance(const QList<TEtiquetteLivre> &etiquettes,
              const QString &entree = QStringLiteral("DYMO 450 on USB001"))
    {
        return ImprimeEtiquettesMoteur(moteur, cree, dossier.path(), entree, etiquettes);
    }

    QTemporaryDir dossier;
    // Not an owner: it points into the engine held by moteur, is set by the factory, and stays
    // null until the factory has run.
    MoteurEnregistreur *fake = nullptr;
    int crees = 0;
    std::unique_ptr<ILabelEngine> moteur;
    // Keeps the raw address before handing the engine over, so that a test can still inspect it
    // and change its behaviour.
    std::function<std::unique_ptr<ILabelEngine>()> cree = [this]() -> std::unique_ptr<ILabelEngine> {
        ++crees;
        auto m = std::make_unique<MoteurEnregistreur>();
        fake = m.get();
        return m;
    };
    const QList<TEtiquetteLivre> deux = {{QStringLiteral("Alice"), QStringLiteral("000042003")},
                                         {QStringLiteral("Bob"), QStringLiteral("000043001")}};
};

TEST_F(EtiquettesMoteur, EachLabelGetsTitleEmptySchoolAndNumberOnTheEntrysPrinterAndPort)
{
    // No answer is scripted, since a successful run must show no box.
    ScriptedMessageResponder boites;
    EXPECT_EQ(Lance(deux), 2);
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_EQ(fake->ouvert, QDir(dossier.path()).filePath(QStringLiteral("EtiquetteLivre.LWL")));
    // The two bars after the number enclose the empty school name; the final 1 and 0 are the
    // copies and the option.
    EXPECT_EQ(fake->imprimees, (QStringList{QStringLiteral("Alice|000042003||DYMO 450|USB001|1|0"),
                                            QStringLiteral("Bob|000043001||DYMO 450|USB001|1|0")}));
    // The engine is made once and kept for the next run.
    EXPECT_EQ(Lance(deux.mid(0, 1), QStringLiteral("Queue")), 1);
    // The second run went through the engine already in moteur; a new one would have raised the
    // count to 2.
    EXPECT_EQ(crees, 1);
    // An entry without a port prints to the whole text as printer name, with nothing between the
    // bars where the port would be.
    EXPECT_EQ(fake->imprimees.last(), QStringLiteral("Alice|000042003||Queue||1|0"));
}

TEST_F(EtiquettesMoteur, NoEngineOrNoDescriptionPrintsNothingAndSaysWhy)
{
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // Imitates a machine where no engine can be created. The slot stays empty, so the next
        // block's factory is called.
        cree = [] { return std::unique_ptr<ILabelEngine>(); };
        EXPECT_EQ(Lance(deux), 0);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, kMsgPilotesDymo);
        EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Error);
    }
    cree = [this]() -> std::unique_ptr<ILabelEngine> {
        auto m = std::make_unique<MoteurEnregistreur>();
        fake = m.get();
        return m;
    };
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // The engine can be created here, but the description is gone.
        QFile::remove(dossier.filePath(kFichierEtiquetteLivre));
        EXPECT_EQ(Lance(deux), 0);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, kMsgModeleEtiquette);
        EXPECT_TRUE(kMsgModeleEtiquette.contains(QStringLiteral("EtiquetteLivre.LWL")));
        // This also relies on the order of the checks: fake is set only because the engine is made
        // before the missing file is noticed. The file was then never opened.
        EXPECT_TRUE(fake->ouvert.isEmpty());
    }
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        QFile f(dossier.filePath(kFichierEtiquetteLivre));
        f.open(QIODevice::WriteOnly);
        f.close();
        // Works on the engine kept from the previous block. The file exists again, so this time it
        // is the engine that rejects it.
        fake->ouvrable = false;
        EXPECT_EQ(Lance(deux), 0);
        ASSERT_EQ(boites.Shown().size(), 1);
        // Only the beginning is compared, so further detail may follow the fixed message.
        EXPECT_TRUE(boites.Shown()[0].text.startsWith(kMsgModeleEtiquette));
        EXPECT_TRUE(fake->imprimees.isEmpty());
    }
}

TEST_F(EtiquettesMoteur, AMissingObjectSkipsEachLabelNamingItAndARefusalStopsTheRun)
{
    {
        // Two answers for two boxes: a missing field is reported once per label, and the run goes
        // on to the next label.
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        // The engine is put in place by hand because fake must exist before the run in order to
        // lose one of its objects.
        moteur = cree();
        fake->objets.removeAll(QStringLiteral("NomEcole"));
        EXPECT_EQ(Lance(deux), 0);
        ASSERT_EQ(boites.Shown().size(), 2);
        EXPECT_EQ(boites.Shown()[0].text,
                  QStringLiteral("Le modèle d'étiquette de contient pas de champs \"NomEcole\"."));
        EXPECT_TRUE(fake->imprimees.isEmpty());
    }
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // The same engine serves again, so the removed name has to come back, or the missing field
        // would hide the refusal.
        fake->objets = {QStringLiteral("TitreLivre"), QStringLiteral("NomEcole"),
                        QStringLiteral("CodeBarre")};
        fake->refuse = true;
        EXPECT_EQ(Lance(deux), 0);
        // A single box for two labels shows that the run ended at the first refusal.
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Papier épuisé"));
    }
}

// The raw queue, keeping what it is sent.
class FileCapturee : public IRawPrinter
{
public:
    struct Envoi
    {
        QString file, nom;
        QByteArray donnees;
    };
    QList<Envoi> envois;
    bool refuse = false;

    bool SendDocument(const QString &file, const QString &nom, const QByteArray &donnees) override
    {
        // Fails before recording, so envois counts accepted documents only.
        if (refuse)
            return false;
        envois.append({file, nom, donnees});
        return true;
    }
    QString ErrorText() const override { return QStringLiteral("File arrêtée"); }
};

TEST(EtiquettesZebra, AllLabelsGoInOneRawDocumentAndARefusalIsShown)
{
    FileCapturee file;
    ScriptedMessageResponder boites;
    const QList<TEtiquetteLivre> etiquettes = {{QStringLiteral("A"), QStringLiteral("000001001")},
                                               {QStringLiteral("B"), QStringLiteral("000001002")}};
    EXPECT_TRUE(ImprimeEtiquettesZpl(file, QStringLiteral("Zebra_ZD220"), etiquettes));
    // Two labels but one document: the queue receives the whole batch in a single job.
    ASSERT_EQ(file.envois.size(), 1);
    EXPECT_EQ(file.envois[0].file, QStringLiteral("Zebra_ZD220"));
    EXPECT_EQ(file.envois[0].nom, QStringLiteral("Etiquettes Bibliothèque"));
    EXPECT_EQ(file.envois[0].donnees, DocumentZpl(etiquettes));
    EXPECT_TRUE(boites.Shown().isEmpty());

    // An empty batch returns false without sending anything, and the count checked next stays at
    // 1.
    EXPECT_FALSE(ImprimeEtiquettesZpl(file, QStringLiteral("Zebra_ZD220"), {}));
    EXPECT_EQ(file.envois.size(), 1);

    file.refuse = true;
    // The answer is queued only now, so a box shown during the earlier calls would not have been
    // expected.
    boites.Script(MessageAnswer::Ok);
    EXPECT_FALSE(ImprimeEtiquettesZpl(file, QStringLiteral("Zebra_ZD220"), etiquettes));
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("File arrêtée"));
}

// A scheduler of our own, whose one raw queue appends what it prints to a
// file (and the job's title beside it).
class CupsLocal
{
public:
    // Ends with pret set, or with raison saying what was missing. Tests must check pret first and
    // skip with that reason. The steps build on each other: directories, backend, configuration,
    // scheduler, then the queue.
    CupsLocal()
    {
        const QString cupsd =
            QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")});
        const QString lpadmin =
            QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin")});
        if (cupsd.isEmpty() || lpadmin.isEmpty() || !QFileInfo(QStringLiteral("/usr/lib/cups")).isDir()) {
            raison = "cupsd, lpadmin or /usr/lib/cups is missing (Debian: cups-daemon, cups-client)";
            return;
        }
        // Its backends run as root only when the scheduler does.
        if (geteuid() != 0) {
            raison = "a scheduler of the test's own must run as root here";
            return;
        }
        const QString d = dossier.path();
        // The last path also creates bin, which the links below need.
        for (const char *sous : {"spool", "cache", "state", "tmp", "log", "bin/backend"})
            QDir(d).mkpath(QString::fromLatin1(sous));
        // These are Qt's flags, one hexadecimal digit per class of user, not an octal mode: 0x7777
        // grants read, write and execute to everyone.
        QFile::setPermissions(d + QStringLiteral("/tmp"), QFileDevice::Permissions(0x7777));
        // ServerBin will point to this bin directory, so the system's programs are linked into it.
        // The backend directory is left out of the list because it holds the script written next.
        for (const char *lien : {"filter", "daemon", "cgi-bin", "notifier", "monitor"})
            QFile::link(QStringLiteral("/usr/lib/cups/") + QString::fromLatin1(lien),
                        d + QStringLiteral("/bin/") + QString::fromLatin1(lien));
        // CUPS calls a backend without arguments to list devices, and otherwise passes the job
        // title third and, when there is one, a file name sixth; without it the data arrives on
        // standard input. The output path is what follows "fichier:" in the device URI.
        Ecrit(d + QStringLiteral("/bin/backend/fichier"),
              "#!/bin/sh\n"
              "[ $# -eq 0 ] && { echo 'direct fichier \"Unknown\" \"Fichier\"'; exit 0; }\n"
              "out=\"${DEVICE_URI#fichier:}\"\n"
              "printf '%s' \"$3\" > \"$out.titre\"\n"
              "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n");
        // CUPS runs a backend as root when only its owner may execute it, which lets this one
        // write inside the private temporary directory.
        QFile::setPermissions(d + QStringLiteral("/bin/backend/fichier"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A socket inside the temporary directory keeps this scheduler apart from one the machine
        // may already run.
        socket = d + QStringLiteral("/cups.sock");
        // Requests are accepted without authentication, so that lpadmin and the tests can work
        // without a password.
        Ecrit(d + QStringLiteral("/cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing Off\nDefaultAuthType None\n"
                             "<Location />\n Order allow,deny\n Allow all\n</Location>\n"
                             "<Policy default>\n <Limit All>\n  Order deny,allow\n </Limit>\n</Policy>\n")
                  .arg(socket)
                  .toUtf8());
        // The one argument replaces each %1, which keeps spool, cache, state and logs under the
        // temporary directory.
        Ecrit(d + QStringLiteral("/cups-files.conf"),
              QStringLiteral("ServerRoot %1\nServerBin %1/bin\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                             "StateDir %1/state\nTempDir %1/tmp\nErrorLog %1/log/error_log\n"
                             "AccessLog %1/log/access_log\nPageLog %1/log/page_log\nSystemGroup root\n")
                  .arg(d)
                  .toUtf8());
        // Merges the error output into the standard one, so the failure reason at the end can
        // quote both.
        processus.setProcessChannelMode(QProcess::MergedChannels);
        // The -f option keeps cupsd in the foreground; if it detached, the destructor would have
        // no process to stop.
        processus.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"),
                                QStringLiteral("-s"), d + QStringLiteral("/cups-files.conf")});
        if (!processus.waitForStarted(5000)) {
            raison = "cupsd did not start";
            return;
        }
        sortie = d + QStringLiteral("/sortie.zpl");
        QElapsedTimer t;
        t.start();
        // A started process may not be listening on its socket yet, so adding the queue is tried
        // again until it works or ten seconds have passed.
        while (t.elapsed() < 10000) {
            QProcess lp;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Directs lpadmin to the private socket; otherwise it would add the queue to the
            // machine's default scheduler.
            env.insert(QStringLiteral("CUPS_SERVER"), socket);
            lp.setProcessEnvironment(env);
            // Placed after -p, the -E option enables the queue and makes it accept jobs; before
            // it, the same letter would ask for encryption. No driver is named, so data passes
            // through unfiltered.
            lp.start(lpadmin, {QStringLiteral("-p"), QStringLiteral("Zebra_ZD220"), QStringLiteral("-E"),
                               QStringLiteral("-v"), QStringLiteral("fichier:") + sortie});
            if (lp.waitForFinished(5000) && lp.exitStatus() == QProcess::NormalExit && lp.exitCode() == 0) {
                pret = true;
                return;
            }
            QThread::msleep(200);
        }
        raison = "the local cupsd took no queue: " + processus.readAll().toStdString();
    }

    ~CupsLocal()
    {
        // Stops the scheduler while its directory still exists. It is asked politely first and
        // killed after five seconds.
        if (processus.state() != QProcess::NotRunning) {
            processus.terminate();
            if (!processus.waitForFinished(5000))
                processus.kill();
            processus.waitForFinished(2000);
        }
    }

    // What the queue wrote, once it holds `taille` bytes (or after 10 s).
    QByteArray Imprime(qsizetype taille) const
    {
        QElapsedTimer t;
        t.start();
        // A file not yet created has size 0, so waiting for it and waiting for its last bytes are
        // the same test.
        while (t.elapsed() < 10000 && QFileInfo(sortie).size() < taille)
            QThread::msleep(50);
        // Gives surplus bytes time to arrive, so that a queue writing too much fails the
        // comparison as well.
        QThread::msleep(100);
        QFile f(sortie);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Does no waiting of its own. The backend writes the title before the data, so call this after
    // Imprime has seen the document arrive.
    QByteArray Titre() const
    {
        QFile f(sortie + QStringLiteral(".titre"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool pret = false;
    std::string raison;
    QString socket;

private:
    static void Ecrit(const QString &chemin, const QByteArray &texte)
    {
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(texte);
    }

    // Declared before processus so that it is destroyed after it: members go in reverse order.
    QTemporaryDir dossier;
    QProcess processus;
    QString sortie;
};

TEST(EtiquettesCups, TheRawDocumentReachesTheQueueByteForByteUnderItsName)
{
    CupsLocal cups;
    if (!cups.pret)
        GTEST_SKIP() << cups.raison;
    // The accented letters are single bytes that are not valid UTF-8, so any conversion on the way
    // would change the document.
    const QList<TEtiquetteLivre> etiquettes = {{QStringLiteral("Élève ^1"), QStringLiteral("000042003")},
                                               {QStringLiteral("Bob"), QStringLiteral("000042004")}};
    const QByteArray document = DocumentZpl(etiquettes);
    TImprimanteCups imprimante(cups.socket);
    ASSERT_TRUE(imprimante.SendDocument(QStringLiteral("Zebra_ZD220"), kDocumentEtiquettes, document))
        << imprimante.ErrorText().toStdString();
    EXPECT_EQ(cups.Imprime(document.size()), document);
    // The job name contains an accent too, and must reach the backend as UTF-8.
    EXPECT_EQ(QString::fromUtf8(cups.Titre()), QStringLiteral("Etiquettes Bibliothèque"));
}

TEST(EtiquettesCups, AnUnknownQueueOrAnAbsentSchedulerIsReported)
{
    CupsLocal cups;
    if (!cups.pret)
        GTEST_SKIP() << cups.raison;
    TImprimanteCups imprimante(cups.socket);
    // The scheduler is running but has only the Zebra_ZD220 queue, so the refusal concerns the
    // name.
    EXPECT_FALSE(imprimante.SendDocument(QStringLiteral("Absente"), kDocumentEtiquettes, "^XA^XZ\r\n"));
    EXPECT_TRUE(imprimante.ErrorText().startsWith(QStringLiteral("L'imprimante « Absente » n'a pas accepté")))
        << imprimante.ErrorText().toStdString();

    // Nothing listens at this path, so here the connection fails, even though the queue name is
    // one that exists elsewhere.
    TImprimanteCups sansServeur(cups.socket + QStringLiteral(".aucun"));
    EXPECT_FALSE(sansServeur.SendDocument(QStringLiteral("Zebra_ZD220"), kDocumentEtiquettes, "^XA^XZ\r\n"));
    EXPECT_FALSE(sansServeur.ErrorText().isEmpty());
}

// Labels from the books: every copy of each ticked book, withdrawn ones too.
struct EtiqSchemas
{
    EtiqSchemas() { RegisterLibrarySchema(); }
};

// EtiqSchemas comes first among the bases because bases are built in order and before members: the
// schema is thus registered before env is constructed.
class EtiquettesLivres : private EtiqSchemas, public ::testing::Test
{
protected:
    TestDataModule env;
};

TEST_F(EtiquettesLivres, LabelsAreCountedFromTheBooksAndTheirCopies)
{
    TBibliotheque bibliotheque;
    auto *a = new TLivre;
    a->Titre = QStringLiteral("Atlas");
    a->NumReference = QStringLiteral("000042");
    bibliotheque.Add(a);
    a->SetNombreExemplaires(3);
    auto *b = new TLivre;
    b->Titre = QStringLiteral("Bescherelle");
    b->NumReference = QStringLiteral("000043");
    bibliotheque.Add(b);
    b->SetNombreExemplaires(2);
    // Positions count from 0, so this withdraws the second copy, the one numbered 000043002.
    a->GetExemplaires()->GetItem(1)->Obsolete = true;
    ASSERT_TRUE(bibliotheque.Save());

    // Reads the books back through a second collection, so the labels are built from what was
    // saved and not from the objects above.
    TBibliotheque relue;
    QList<TLivre *> livres;
    for (int i = 0; i < relue.Count(); ++i)
        livres << relue.GetItem(i);
    // Fixes the order by title, so the expected list and the use of livres[0] do not depend on the
    // order of loading.
    std::sort(livres.begin(), livres.end(), [](TLivre *x, TLivre *y) { return x->Titre < y->Titre; });
    const QList<TEtiquetteLivre> toutes = EtiquettesDesLivres(livres);
    // A label number is the six-digit book reference followed by the copy's number on three
    // digits: 000042 and copy 3 give 000042003. The withdrawn 000043002 is still in the list.
    EXPECT_EQ(toutes, (QList<TEtiquetteLivre>{{QStringLiteral("Atlas"), QStringLiteral("000042001")},
                                              {QStringLiteral("Atlas"), QStringLiteral("000042002")},
                                              {QStringLiteral("Atlas"), QStringLiteral("000042003")},
                                              {QStringLiteral("Bescherelle"), QStringLiteral("000043001")},
                                              {QStringLiteral("Bescherelle"), QStringLiteral("000043002")}}));
    TLivre *atlas = livres[0];
    // Choosing the copy at position 2 gives number 003, so the number comes from the copy itself
    // and not from its place in the selection.
    EXPECT_EQ(EtiquettesDesExemplaires(*atlas, {atlas->GetExemplaires()->GetItem(2)}),
              (QList<TEtiquetteLivre>{{QStringLiteral("Atlas"), QStringLiteral("000042003")}}));
}

} // namespace etiquettes_livres_test
