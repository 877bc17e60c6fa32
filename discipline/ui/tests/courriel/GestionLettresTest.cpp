// The sanctions manager's notices and letters through the school's document
// models: the data handed to the printing library, what is noted once the
// user confirms, and the refusals.
#include "discipline/ui/Frm_GestionSanction4.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "discipline/LettresSanction.h"
#include "discipline/tests/SanctionsPlanifieesFixture.h"
#include "documents/DocumentsSchema.h"
#include "documents/MatriceFastRepport.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TMemTable.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

using MA = MessageAnswer;

// The printing library's stand-in: keeps the data of each ShowRepport.
QStringList gDonneesMontrees;

// Takes the third argument as a file path and copies the contents during the call, so the tests do
// not need the file to exist afterwards. The other arguments are ignored.
extern "C" void FauxShowGestion(const char16_t *, const char16_t *, const char16_t *data, int32_t, int32_t)
{
    QFile f(QString::fromUtf16(data));
    f.open(QIODevice::ReadOnly);
    // Latin-1 turns each byte into one character, so this decoding cannot fail on accented
    // letters.
    gDonneesMontrees << QString::fromLatin1(f.readAll());
}

// Does nothing; it completes the pair of entry points that the loader must return, and leaves no
// trace for the tests to check.
extern "C" void FauxPdfGestion(const char16_t *, const char16_t *, int32_t, const char16_t *, uint8_t) {}

struct SchemaGestionLettres
{
    SchemaGestionLettres()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
        RegisterDocumentsSchema();
    }
};

class GestionLettres : private SchemaGestionLettres, public ::testing::Test
{
protected:
    GestionLettres()
    {
        // Kept for the destructor, since the flag is global. True selects the printing library's
        // route; the last test turns it off to reach the page printer.
        m_docbis = GlobalParams.PRJ_DOCBIS;
        GlobalParams.PRJ_DOCBIS = true;
        SetPrintingLibraryLoaderForTests([] {
            return std::optional<TPrintingLibraryEntries>(
                TPrintingLibraryEntries{&FauxShowGestion, &FauxPdfGestion});
        });
        // The list is global too, so it is emptied here to let each test count its prints from
        // zero.
        gDonneesMontrees.clear();
        e0 = school.studentIds.at(0);
        e1 = school.studentIds.at(1);
    }
    ~GestionLettres() override
    {
        SetPrintingLibraryLoaderForTests({});
        GlobalParams.PRJ_DOCBIS = m_docbis;
    }
    // Creates a fact on the given day of October 2024 and attaches one sanction to it. The
    // returned sanction id is what AddPlannedDay and DateCourrier need; without planned days the
    // sanction gives no day row to tick.
    int Sanction(int eleve, const QString &type, int jour)
    {
        const int fait = AddDisciplineFact({eleve, TDateTime::EncodeDate(2024, 10, jour), TDateTime(),
                                            QStringLiteral("Insolence"), QString(), QString(), QString(),
                                            QStringLiteral("Mme Roy"), QString(), QString()});
        return AddDisciplineSanction(fait, type, 0);
    }
    // Builds a new school and a new form, so the rows a test needs must be written before the
    // call. The filters are set before LoadSanctions, and the period from 1 September 2024 to 30
    // June 2025 covers all the planned days used here.
    TFrmGestionSanction4 &Ouvre(const QString &famille)
    {
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                         std::nullopt, false);
        w = std::make_unique<TFrmGestionSanction4>();
        w->SetEcole(ecole.get());
        w->FormShow();
        w->cmbFamilleSanction->setCurrentText(famille);
        w->DateTimePicker1->setDate(QDate(2024, 9, 1));
        w->DateTimePicker2->setDate(QDate(2025, 6, 30));
        w->LoadSanctions();
        return *w;
    }
    // Ticks the first n day rows.
    void Coche(int n)
    {
        // Nodes without a day row behind them are passed over and do not count towards n. Nothing
        // is unticked, so asking for fewer rows than before requires reloading the list first; if
        // there are fewer than n day rows, all of them end up ticked.
        for (QTreeWidgetItemIterator it(w->DCTreeGrid1); *it && n > 0; ++it)
            if (w->LigneDuNoeud(*it)) {
                (*it)->setCheckState(0, Qt::Checked);
                --n;
            }
    }
    // Counts the follow-up entries of one pupil, one for each notice or letter noted.
    static int Notes(int eleve)
    {
        return FirstValue(QStringLiteral(
                              "SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE TYPE_COMMUNIC = 1 AND ELEVEID = %1")
                              .arg(eleve))
            .toInt();
    }
    static bool DateCourrier(int sanction)
    {
        return !FirstValue(
                    QStringLiteral("SELECT DATECOURIER FROM SANCTION_DISCIPLINE WHERE SANCTION_ID = %1")
                        .arg(sanction))
                    .isNull();
    }
    static QList<TLettreSanction> Lues(const QString &xml)
    {
        QList<TLettreSanction> l;
        // A parsing failure marks the test as failed but does not stop it; the caller still gets
        // whatever list was filled.
        EXPECT_TRUE(LitDonneesLettres(xml, l));
        return l;
    }

    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({12, 0, 2024});
    TdmComposant module;
    ScriptedMessageResponder boxes;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TFrmGestionSanction4> w;
    bool m_docbis = false;
    int e0 = 0, e1 = 0;
};

TEST_F(GestionLettres, NoticesAndLettersNotedOnlyOnceConfirmed)
{
    // The birth date makes e0 twelve at the time of the sanctions, hence a minor, and the flag
    // below lets the second responsable receive letters. e1 is left as the fixture made him and
    // gets one letter.
    ExecSql(QStringLiteral("UPDATE ELEVES SET NAISSANCE_DATE = '2012-05-01' WHERE ELEVE_ID = %1").arg(e0));
    ExecSql(QStringLiteral("UPDATE ADRESSE SET FLG_RESPONSABLE2_COURRIER = 1 WHERE ELEVE_ID = %1").arg(e0));
    const int s0 = Sanction(e0, QStringLiteral("Retenue 2H"), 1);
    // Two days for s0 and one for s1 give three rows to tick for only two sanctions, which shows
    // whether documents are grouped by sanction.
    AddPlannedDay(s0, TDateTime::EncodeDate(2024, 10, 9), false);
    AddPlannedDay(s0, TDateTime::EncodeDate(2024, 10, 16), false);
    const int s1 = Sanction(e1, QStringLiteral("Retenue 1H"), 2);
    AddPlannedDay(s1, TDateTime::EncodeDate(2024, 10, 9), false);
    Ouvre(QStringLiteral("Retenue"));
    Coche(3);
    ASSERT_EQ(w->LignesCochees().size(), 3);
    // Both pupils have a day on 9 October, so the test takes the order from the grid instead of
    // assuming it.
    const int premier = w->LignesCochees().first()->EleveId;

    // Kind 0 answered "Non": shown, nothing noted.
    boxes.Script(MA::No);
    w->PrintDocDiscipline(0);
    ASSERT_EQ(gDonneesMontrees.size(), 1);
    ASSERT_FALSE(boxes.Shown().isEmpty());
    EXPECT_EQ(boxes.Shown().last().text,
              QStringLiteral("Voulez-vous ajouter au suivi scolaire l'envoi de ces documents ?"));
    QList<TLettreSanction> l = Lues(gDonneesMontrees.first());
    // Notices once a sanction, then letters: e0's to both responsables.
    QStringList resume;
    for (const TLettreSanction &x : l)
        resume << x.Valeur("NumRTF") + QLatin1Char('/') + x.Valeur("EleveID");
    const QString a = QString::number(e0), b = QString::number(e1);
    // Each entry is NumRTF/EleveID, with 0 for a notice and 1 for a letter. Two sanctions give two
    // notices, and e0's two letters plus e1's one bring the total to 5, although three days were
    // ticked.
    QStringList attendu = {"0/" + a, "0/" + b, "1/" + a, "1/" + a, "1/" + b};
    if (premier == e1)
        attendu = {"0/" + b, "0/" + a, "1/" + b, "1/" + a, "1/" + a};
    EXPECT_EQ(resume, attendu);
    EXPECT_EQ(Notes(e0) + Notes(e1), 0);
    EXPECT_FALSE(DateCourrier(s0) || DateCourrier(s1));

    // "Oui": every letter noted, both letter dates set.
    Coche(3);
    boxes.Script(MA::Yes);
    w->PrintDocDiscipline(0);
    EXPECT_EQ(gDonneesMontrees.size(), 2);
    // The counts match the documents listed above: one notice and two letters for e0, one notice
    // and one letter for e1.
    EXPECT_EQ(Notes(e0), 3);
    EXPECT_EQ(Notes(e1), 2);
    EXPECT_TRUE(DateCourrier(s0) && DateCourrier(s1));
}

TEST_F(GestionLettres, Refusals)
{
    const int s0 = Sanction(e0, QStringLiteral("Retenue 2H"), 1);
    // Adding i moves the date by i days, from 1 October to 14 November: 45 rows, enough to tick 41
    // and go past the limit of 40.
    for (int i = 0; i < 45; ++i)
        AddPlannedDay(s0, TDateTime::EncodeDate(2024, 10, 1) + i, false);
    // Belongs to another family, so it stays out of the "Retenue" list and is used only once the
    // form is reopened on "Renvoi".
    const int r = Sanction(e1, QStringLiteral("Renvoi 1 Jour"), 3);
    AddPlannedDay(r, TDateTime::EncodeDate(2024, 10, 9), false);
    Ouvre(QStringLiteral("Retenue"));

    struct Cas
    {
        const char *nom;
        int coches;
        int kind;
        QString message; // empty: shown
    };
    // 41 and 40 stand on either side of the limit, which applies to ticked days and not to
    // sanctions, since all these rows belong to s0.
    const QList<Cas> cas = {
        {"nothing ticked", 0, 2, QStringLiteral("Veuillez cocher un ou plusieurs élèves dans la liste.")},
        {"41 ticked", 41, 2,
         QStringLiteral("Vous ne pouvez pas sélectionner plus de 40 éléments dans la liste.")},
        {"40 ticked", 40, 2, QString()},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Reloading clears the ticks of the previous case; without it the 41 would remain when 40
        // are wanted.
        w->LoadSanctions();
        Coche(c.coches);
        int n = 0;
        w->LignesCochees(&n);
        ASSERT_EQ(n, c.coches);
        const int avant = int(gDonneesMontrees.size());
        // A print that goes through ends with the yes/no question, answered "No" so that nothing
        // is noted; a refusal shows a message that only needs OK.
        boxes.Script(c.message.isEmpty() ? MA::No : MA::Ok);
        w->PrintDocDiscipline(c.kind);
        if (c.message.isEmpty()) {
            // Must stop on failure, since reading the last entry of an empty list is not allowed.
            ASSERT_EQ(gDonneesMontrees.size(), avant + 1);
            EXPECT_EQ(Lues(gDonneesMontrees.last()).size(), 1); // one sanction, one letter
        } else {
            EXPECT_EQ(gDonneesMontrees.size(), avant);
            EXPECT_EQ(boxes.Shown().last().text, c.message);
        }
    }

    // A missing model: named, nothing shown or noted.
    ExecSql(QStringLiteral("DELETE FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = 117"));
    Ouvre(QStringLiteral("Renvoi"));
    Coche(1);
    boxes.Script(MA::Ok);
    const int avant = int(gDonneesMontrees.size());
    w->PrintDocDiscipline(3);
    EXPECT_EQ(gDonneesMontrees.size(), avant);
    EXPECT_TRUE(boxes.Shown().last().text.contains(QStringLiteral("« Lettre de renvoi » (n° 117)")))
        << boxes.Shown().last().text.toStdString();
    // Sending by e-mail needs the same model, so it must be refused as well and leave neither a
    // follow-up entry nor a letter date.
    boxes.Script(MA::Ok);
    w->OnSendByMail();
    EXPECT_TRUE(boxes.Shown().last().text.contains(QStringLiteral("117")));
    EXPECT_EQ(Notes(e1), 0);
    EXPECT_FALSE(DateCourrier(r));

    // E-mail with nothing ticked.
    Ouvre(QStringLiteral("Retenue"));
    boxes.Script(MA::Ok);
    w->OnSendByMail();
    EXPECT_EQ(boxes.Shown().last().text,
              QStringLiteral("Veuillez cocher un ou plusieurs élèves dans la liste."));
}

// Answers "Oui" (or OK) to every box, keeping their texts.
class RepondOui : public ScopedMessageResponder
{
public:
    // The answer depends on the buttons of the box, so the test need not know how many boxes will
    // open or in what order.
    MessageAnswer Answer(const MessageRequest &box) override
    {
        textes << box.text;
        return box.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
    QStringList textes;
};

// The page printer's route: one row a sanction and one for the second
// responsable of a minor; not printed from the preview, nothing recorded.
TEST_F(GestionLettres, PagePrinterRowsAndNothingRecordedWithoutPrinting)
{
    GlobalParams.PRJ_DOCBIS = false;
    ExecSql(QStringLiteral("UPDATE ELEVES SET NAISSANCE_DATE = '2012-05-01' WHERE ELEVE_ID = %1").arg(e0));
    ExecSql(QStringLiteral("UPDATE ADRESSE SET FLG_RESPONSABLE2_COURRIER = 1 WHERE ELEVE_ID = %1").arg(e0));
    const int s0 = Sanction(e0, QStringLiteral("Retenue 2H"), 1);
    AddPlannedDay(s0, TDateTime::EncodeDate(2024, 10, 9), false);
    AddPlannedDay(s0, TDateTime::EncodeDate(2024, 10, 16), false);
    Ouvre(QStringLiteral("Retenue"));
    Coche(2);
    QStringList params;
    // Stays at -1 if the preview does not open, so the check for 2 rows also proves that the
    // handler ran.
    int lignes = -1;
    {
        RepondOui oui;
        // The rows are copied while the preview is open because the report table is empty again
        // once PrintDocDiscipline has returned, as checked below.
        ScopedModalHandler apercu([&](QDialog &) {
            const TMemTable &r = ComposantModule().cdsRapport();
            lignes = r.RecordCount();
            for (int i = 0; i < r.RecordCount(); ++i)
                params << r.AsString(i, QStringLiteral("ParamUser")) + QLatin1Char('/') +
                              r.AsString(i, QStringLiteral("SanctionReportee"));
            // 0 is QDialog::Rejected: the preview closes without anything having been printed.
            return 0;
        });
        w->PrintDocDiscipline(0);
        // Every box would be answered "Oui", so only the absence of this question keeps the
        // sending from being recorded.
        EXPECT_FALSE(oui.textes.contains(QStringLiteral("Voulez-vous valider l'envoi de ces documents ?")));
    }
    // The two ticked days share one sanction and so one row; the second row is for the other
    // responsable.
    EXPECT_EQ(lignes, 2);
    const QString a = QString::number(e0) + QLatin1Char('/');
    // ParamUser holds the pupil's id in both rows and SanctionReportee is empty, hence nothing
    // after the slash.
    EXPECT_EQ(params, (QStringList{a, a}));
    EXPECT_EQ(ComposantModule().cdsRapport().RecordCount(), 0);
    EXPECT_EQ(Notes(e0), 0);
    EXPECT_FALSE(DateCourrier(s0));
    EXPECT_TRUE(gDonneesMontrees.isEmpty());
}

} // namespace
