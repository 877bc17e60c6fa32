// The tax attestations window docked on the childcare tab of a logged-in
// user: the year picked, the check with its anomaly, the BELCOTAX file
// through the save dialog, the printed attestations and the refusals.

#include "childcare/ChildcareSchema.h"
#include "childcare/ui/Frm_Attestations_Garderies.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/tests/year/YearFixture.h"
#include "platform/TQuery.h"
#include "platform/office/DocxPackage.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Drives the childcare attestation window through real clicks, events and dialogs, then checks its
// widgets, its messages, the written zip and the report pages. The fixture's constructor fills the
// test database and the parameters and freezes the clock, so dates and amounts in the output can
// be compared literally. A test then calls Ouvre to open the session and dock the window, picks a
// year to fill the tree, and starts a check, an export or a print. Scripted responders answer the
// message boxes and a preview handler captures reports, so they must be in place before the action
// that triggers them.
void FagSchema()
{
    RegisterChildcareSchema();
}

constexpr int kTagAttestations = 9110;

// Two primary pupils paid and attended this autumn: A with valid numbers,
// B whose first responsable carries the child's own number.
class FenetreAttestations : public YearDb
{
protected:
    FenetreAttestations() : YearDb({60, 0, kYear}, &FagSchema)
    {
        // The export's creation date and the "Fait à Namur, le 15/01/2025" line both come from
        // this frozen clock.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        const auto ecole = Load();
        // The first match goes into a, the second into b, and the loop stops there. Pupils who
        // have left, the one who changes class and those outside the fondamental classes are
        // passed over.
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            if (e && !e->FlgSortie && id != school.classChangerId && e->Classe && e->Classe->IsFondamental())
                (a ? b : a) = id;
            if (b)
                break;
        }
        // One counter serves both tables: a gets payment 900001 and presence 900002, b gets 900003
        // and 900004.
        int n = 900000;
        for (int id : {a, b}) {
            Exec(QStringLiteral("INSERT INTO GARDERIE_PAIEMENT (GARDERIE_PAIEMENT_ID, ELEVE_ID, MONTANT, "
                                "TYPE_PAIEMENT, DATE_PAIEMENT, ANNEE_SCOLAIRE) VALUES (%1, %2, 1234.56, 0, '%3', %4)")
                     .arg(++n)
                     .arg(id)
                     .arg(QStringLiteral("2024-10-01"))
                     .arg(kYear));
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(QStringLiteral("INSERT INTO PRESENCES (PRESENCE_ID, ELEVE_ID, TYPE_PRESENCE, DATE_RELEVE, "
                                       "HEURE_ENTREE, HEURE_SORTIE, MONTANT) VALUES (:i, :e, 1, :d, :h1, :h2, 3)"));
            q.ParamByName(QStringLiteral("i")).SetAsInteger(++n);
            q.ParamByName(QStringLiteral("e")).SetAsInteger(id);
            q.ParamByName(QStringLiteral("d")).SetAsDateTime(Day(kYear, 10, 3));
            q.ParamByName(QStringLiteral("h1")).SetAsDateTime(TDateTime::EncodeTime(16, 0, 0));
            q.ParamByName(QStringLiteral("h2")).SetAsDateTime(TDateTime::EncodeTime(17, 0, 0));
            q.ExecSQL();
        }
        // Both children get the same number, whose first six digits match the birth date written
        // by Niss. The last two digits are a check: 2190305123 mod 97 is 18 and 97 - 18 = 79, the
        // leading 2 marking a birth from 2000 on; for the adult, 850710123 mod 97 is 44, giving
        // 53.
        Niss(a, QStringLiteral("19030512379"), QStringLiteral("85071012353"));
        Niss(b, QStringLiteral("19030512379"), QStringLiteral("19030512379"));
        // The tests rely on several of these values: ECOLE_BCE starts the proposed file name,
        // LOCA_ECOLE appears in the signature line, and an empty MAIL_ECOLE blocks the export.
        for (const auto &[code, valeur] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"NOM_OFFIC", "Ecole communale des Tilleuls"},
                 {"ADRS_ECOLE", "Rue Haute"},
                 {"CP_ECOLE", "5000"},
                 {"LOCA_ECOLE", "Namur"},
                 {"TEL_ECOLE", "081 22 33 44"},
                 {"MAIL_ECOLE", "direction@tilleuls.be"},
                 {"DIR_NOM", "DUPONT"},
                 {"DIR_PRENOM", "Marie"},
                 {"ECOLE_BCE", "0123456789"}})
            SetParam(code, QString::fromUtf8(valeur));
        GlobalParams.ANNEE = kYear;
        GlobalParams.PRJ_GARDERI = true;
    }
    ~FenetreAttestations() override
    {
        // The handler set by a test refers to that test's local variables, which are gone by now,
        // so it is removed before the window is torn down.
        SetReportPreviewHandler(nullptr);
        main.reset();
    }

    // Writes straight to the tables, so it has to run before the session that will show these
    // pupils is opened. An id without an ADRESSE row would get no responsable number, and the
    // update would not report it.
    static void Niss(int id, const QString &enfant, const QString &responsable1)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE ELEVES SET NISS = :n, NAISSANCE_DATE = :d WHERE ELEVE_ID = :i"));
        q.ParamByName(QStringLiteral("n")).SetAsString(enfant);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(Day(2019, 3, 5));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
        q.ExecSQL();
        TQuery r(DataModule1->DBItm);
        r.SQL().Add(QStringLiteral("UPDATE ADRESSE SET RESPONSABLE1_NISS = :n WHERE ELEVE_ID = :i"));
        r.ParamByName(QStringLiteral("n")).SetAsString(responsable1);
        r.ParamByName(QStringLiteral("i")).SetAsInteger(id);
        r.ExecSQL();
    }

    // Returns null when docking is refused or the docked form has another type, so callers assert
    // on the result. The pointer is borrowed: it is usable only while main lives.
    TFrmAttestationsGarderies *Ouvre()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1, ModuleIndex(QStringLiteral("Garderie")),
                                      QSize(1200, 800));
        if (!main->DockModuleForm([](QWidget *parent) { return new TFrmAttestationsGarderies(parent); },
                                  kTagAttestations))
            return nullptr;
        auto *f = qobject_cast<TFrmAttestationsGarderies *>(main->DockedForm());
        if (f) {
            f->SetEcole(main->Ecole());
            f->show();
        }
        // Lets pending show and layout events run before a test looks at the widgets.
        QCoreApplication::processEvents();
        return f;
    }

    // sendEvent delivers the event before returning and does not take ownership, so the event can
    // live on the stack and the result can be checked on the next line.
    static void Imprime(QWidget *fenetre)
    {
        QEvent demande(static_cast<QEvent::Type>(MSG_IMPRESSION));
        QCoreApplication::sendEvent(fenetre, &demande);
    }

    // Zero means that no suitable pupil was found.
    int a = 0, b = 0;
    std::unique_ptr<TFrmMain> main;
};

TEST_F(FenetreAttestations, PickTheYearCheckAndWriteTheFile)
{
    ASSERT_TRUE(a && b);
    TFrmAttestationsGarderies *f = Ouvre();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->EcolePrecedente(), nullptr);
    EXPECT_EQ(f->EcolePrecedente()->AnneeScolaire, kYear - 1);

    // Empty until the year is picked; the anomaly tab comes with the first check.
    ASSERT_EQ(f->cxComboBox1->count(), 1);
    EXPECT_EQ(f->cxComboBox1->itemText(0), QStringLiteral("2024"));
    EXPECT_EQ(f->tvGarderies->topLevelItemCount(), 0);
    EXPECT_FALSE(f->pgAttestations->isTabVisible(1));
    // A combo box signals only a change of index, so this relies on no entry being selected
    // beforehand. The tree is filled during the call, without processing events.
    f->cxComboBox1->setCurrentIndex(0);
    ASSERT_EQ(f->tvGarderies->topLevelItemCount(), 2);
    EXPECT_EQ(f->lblNbEleves->text(), QStringLiteral("2 élèves"));
    const QTreeWidgetItem *premier = f->tvGarderies->topLevelItem(0);
    EXPECT_TRUE(premier->isExpanded());
    // Currency keeps four decimals, so the payment of 1234.56 is the raw value 12345600.
    EXPECT_EQ(premier->text(2), FormateMontantAttestation(Currency::FromRaw(12345600)));
    ASSERT_EQ(premier->childCount(), 1);
    EXPECT_EQ(premier->child(0)->text(4), QStringLiteral("31-12-2024"));
    EXPECT_EQ(premier->child(0)->text(5), QStringLiteral("1"));

    // The check: B's responsable holds the child's number.
    f->tvGarderies->topLevelItem(1)->setCheckState(0, Qt::Checked);
    f->btnVerification->click();
    EXPECT_TRUE(f->pgAttestations->isTabVisible(1));
    EXPECT_EQ(f->pgAttestations->currentWidget(), f->tabAnomalies);
    // The two children also share one number, yet a single line is expected: the check reports the
    // match between child and responsable, not the one between pupils.
    ASSERT_EQ(f->ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(f->ListView1->topLevelItem(0)->text(0), main->Ecole()->GetEleveById(b)->GetNomPrenom());
    EXPECT_EQ(f->ListView1->topLevelItem(0)->text(4),
              QStringLiteral("N° Registre responsable 1 : Numéro identique à l'élève"));
    EXPECT_EQ(f->lblNbAnomalies->text(), QStringLiteral("1 anomalie"));
    // Counts over both rows, so the assertion holds whichever row carries the mark.
    int marquees = 0;
    for (int i = 0; i < 2; ++i)
        marquees += !f->tvGarderies->topLevelItem(i)->icon(0).isNull();
    EXPECT_EQ(marquees, 1);
    EXPECT_EQ(f->tvGarderies->topLevelItem(1)->checkState(0), Qt::Checked); // the ticks stay

    // The file: the question about the child left out, the dialog's name, the archive.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("belcotax.zip"));
    QString propose;
    int dialogues = 0;
    // Stays in force until the end of the test, so a file dialog opened by a later step would
    // raise the counter. Any other dialog is rejected.
    ScopedModalHandler modal([&](QDialog &d) {
        auto *fd = qobject_cast<QFileDialog *>(&d);
        if (!fd)
            return int(QDialog::Rejected);
        ++dialogues;
        // The proposed name has to be read before selectFile replaces it with the temporary path.
        propose = fd->selectedFiles().value(0);
        fd->selectFile(chemin);
        return int(QDialog::Accepted);
    });
    {
        // Answers are used in order: Yes to going on without the faulty child, then Ok to the
        // success message. Each step has its own responder, so Shown() holds that step's messages
        // only.
        ScriptedMessageResponder vues{MessageAnswer::Yes, MessageAnswer::Ok};
        f->btnFichier->click();
        ASSERT_EQ(vues.Shown().size(), 2);
        EXPECT_TRUE(vues.Shown()[0].text.startsWith(QStringLiteral("Des anomalies ont été détectées.")));
        EXPECT_EQ(vues.Shown()[1].text, QStringLiteral("Votre fichier a été créé avec succès."));
    }
    // The name joins the school's ECOLE_BCE, the picked year and the form number.
    EXPECT_TRUE(propose.endsWith(QStringLiteral("0123456789_2024_28186.zip"))) << propose.toStdString();
    QFile zip(chemin);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    const auto paquet = ReadZipPackage(zip.readAll());
    ASSERT_TRUE(paquet);
    ASSERT_EQ(paquet->Parts.size(), std::size_t(1));
    EXPECT_EQ(paquet->Parts[0].first, QStringLiteral("belcotax.xml"));
    const QByteArray xml = paquet->Parts[0].second;
    // Only A is left. The amount is written in cents without a separator, 1234.56 becoming 123456,
    // and the national number is that of the responsable, not the child's.
    EXPECT_EQ(xml.count("<Fiche28186>"), 1);
    EXPECT_TRUE(xml.contains("<f86_2064_totalamount>123456</f86_2064_totalamount>"));
    EXPECT_TRUE(xml.contains("<f2011_nationaalnr>85071012353</f2011_nationaalnr>"));
    EXPECT_TRUE(xml.contains("<v0011_aanmaakdatum>15-01-2025</v0011_aanmaakdatum>"));

    // Declined: no file. The school without its e-mail: the warning only, no dialog.
    zip.close();
    QFile::remove(chemin);
    {
        ScriptedMessageResponder vues{MessageAnswer::No};
        f->btnFichier->click();
        EXPECT_EQ(vues.Shown().size(), 1);
    }
    SetParam("MAIL_ECOLE", QString());
    {
        ScriptedMessageResponder vues{MessageAnswer::Ok};
        f->btnFichier->click();
        ASSERT_EQ(vues.Shown().size(), 1);
        EXPECT_EQ(vues.Shown()[0].kind, MessageKind::Warning);
        EXPECT_EQ(vues.Shown()[0].text,
                  QStringLiteral("L'anomalie suivante a été détectée : \r\nLe mail de l'école est manquant"));
    }
    // Still the one dialog of the successful export: both refusals come before the file name is
    // asked for.
    EXPECT_EQ(dialogues, 1);
    EXPECT_FALSE(QFile::exists(chemin));
    // A missing school detail is told by message only, and the line B had after the earlier check
    // is no longer listed.
    EXPECT_EQ(f->ListView1->topLevelItemCount(), 0);
}

TEST_F(FenetreAttestations, PrintsTheTickedAttestationsOrTheAnomalies)
{
    TFrmAttestationsGarderies *f = Ouvre();
    ASSERT_NE(f, nullptr);
    f->cxComboBox1->setCurrentIndex(0);
    ASSERT_EQ(f->tvGarderies->topLevelItemCount(), 2);
    QStringList titres, textes;
    int pages = 0;
    // Each report adds one title, so the size of titres counts the reports produced; texts and
    // pages pile up across calls.
    SetReportPreviewHandler([&](TReportDocument &document) {
        titres << document.JobTitle();
        for (const TReportPage &page : document.Pages()) {
            ++pages;
            textes << page.Texts();
        }
        return true;
    });

    // Nothing ticked: the message, no report.
    {
        ScriptedMessageResponder vues{MessageAnswer::Ok};
        Imprime(f);
        ASSERT_EQ(vues.Shown().size(), 1);
        EXPECT_EQ(vues.Shown()[0].text, kAucuneAttestationCochee);
    }
    EXPECT_TRUE(titres.isEmpty());

    // Both ticked: B's anomaly leaves one attestation, one page.
    f->SpeedButton1->click();
    EXPECT_EQ(f->tvGarderies->topLevelItem(0)->child(0)->checkState(0), Qt::Checked);
    // No check was clicked in this test: printing runs it itself and drops B.
    Imprime(f);
    ASSERT_EQ(titres.size(), 1);
    EXPECT_EQ(pages, 1);
    const QString tout = textes.join(QLatin1Char('\n'));
    EXPECT_TRUE(tout.contains(QStringLiteral("ATTESTATION N°281.86 (ANNEE DES DEPENSES 2024)"))) << tout.toStdString();
    EXPECT_TRUE(tout.contains(QStringLiteral("19030512379-2024")));
    EXPECT_TRUE(tout.contains(QStringLiteral("Fait à Namur, le 15/01/2025")));
    // Printing reveals the anomaly tab but stays on the summary, whereas the check button switches
    // to the anomalies.
    EXPECT_TRUE(f->pgAttestations->isTabVisible(1));
    EXPECT_EQ(f->pgAttestations->currentWidget(), f->tabRecapitulatif);

    // On the anomaly tab, the list of anomalies.
    titres.clear();
    textes.clear();
    // The same print request gives a different report depending on the current tab.
    f->pgAttestations->setCurrentWidget(f->tabAnomalies);
    Imprime(f);
    ASSERT_EQ(titres.size(), 1);
    const QString anomalies = textes.join(QLatin1Char('\n'));
    EXPECT_TRUE(anomalies.contains(kTitreAnomaliesAttestations));
    EXPECT_TRUE(anomalies.contains(main->Ecole()->GetEleveById(b)->GetNomMajuscule()));

    // None ticked again.
    f->SpeedButton2->click();
    EXPECT_EQ(f->tvGarderies->topLevelItem(0)->checkState(0), Qt::Unchecked);
}

} // namespace
