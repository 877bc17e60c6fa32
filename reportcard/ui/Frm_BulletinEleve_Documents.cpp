// The deliberation documents of the report-card window: the dispatcher of
// the print wizard's seventeen entries, the minutes, the results and
// teachers lists and the competence report. Their data is reportcard logic;
// here each run's reports join one composite preview.

#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"
#include "reportcard/BulletinDocuments.h"
#include "reportcard/DocumentsDeliberation.h"
#include "reportcard/ProcesVerbal.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/Frm_Preview_Bul.h"
#include "reportcard/ui/ImpressionDeliberation.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QDateEdit>

namespace {

// Gathers the window state the document builders read, so they don't need the form itself. It is
// rebuilt on each call: PrintProcesVerbal and PrintRapportCompetence take their own context rather
// than the one PrintAnnexes holds.
TContexteDocuments ContexteDocumentsFenetre(const TFrmBulletinEleve &f)
{
    TContexteDocuments c;
    c.Ecole = f.Ecole;
    c.Session = f.SessionCourante;
    c.EleveAffiche = f.EleveCourant;
    const TFrmMain *main = TFrmMain::Instance();
    // Without a main window, or without its menu action, the flag falls back to false.
    c.AfficheSortis = main && main->mnuEleveSortis && main->mnuEleveSortis->isChecked();
    // isHidden reports only an explicit hide, so the picker still counts as visible while its
    // parent window is not on screen.
    c.DateVisible = f.DateTimePicker1 && !f.DateTimePicker1->isHidden();
    // The date is filled in even when the picker is hidden; DateVisible carries that difference
    // separately. With no picker, Date keeps its default value.
    if (f.DateTimePicker1)
        c.Date = TDateTime::FromDate(f.DateTimePicker1->date());
    return c;
}

// The preview is a local object and is destroyed when this function returns, while the run belongs
// to the caller and outlives it. If AfficheComposite returns false, nothing is shown.
void MontreDeliberation(QWidget *owner, TImpressionDeliberation &run, const QString &titre)
{
    TForm2 apercu(owner);
    if (apercu.AfficheComposite(run.Composite(titre)))
        apercu.Montre();
}

} // namespace

// The index selects the document and also goes to ControleSelectionDeliberation, so renumbering an
// entry means changing the switch and that check together.
void TFrmBulletinEleve::PrintAnnexes(const TPrintChoiceMessage &choix, int index)
{
    // Ecole is dereferenced just below to resolve the selection, so this test has to come first.
    if (!Ecole)
        return;
    QList<TClasse *> classes;
    QList<TEleve *> eleves;
    ListesDeliberation(*Ecole, choix.SelectionTexts(), choix.ClassStudents, choix.Students, classes, eleves);
    // An empty answer means the selection suits this entry. The check runs before any document is
    // built, so a refusal costs only a warning.
    const QString refus = ControleSelectionDeliberation(index, int(classes.size()), int(eleves.size()));
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    const TContexteDocuments contexte = ContexteDocumentsFenetre(*this);
    // PrintProcesVerbal, PrintRapportCompetence and PrintDataTree catch nothing themselves, so a
    // failure while building or previewing ends up here as an error message.
    try {
        switch (index) {
        case 0:
            PrintDecisionsFinAnnee(eleves, QString(), false);
            break;
        case 1:
            PrintCertificats(eleves, QString(), 0, false);
            break;
        case 2:
            PrintProcesVerbal(classes, eleves);
            break;
        case 3:
            PrintRegistrePreparatoire(classes, eleves);
            break;
        case 4:
            PrintListeEchecAnnuel(classes, eleves);
            break;
        case 5:
            PrintListeEchec70PourcentHeures(classes, eleves);
            break;
        case 6:
            PrintRegistreOfficiel(classes, eleves);
            break;
        case 7:
            PrintDataTree(BuildListeProfesseurs(contexte, classes, true), QStringLiteral("ListeProf"));
            break;
        case 8:
        case 9:
        case 10:
        // The braces give arbre its own scope; without them the jump to a later case would cross
        // its initialisation and not compile.
        case 11: {
            // Two independent choices share the index: 8 and 9 take the plain list, 10 and 11 the
            // list by level, while parity picks the template. Index 9 gives the plain list with
            // ResultatMatricule, index 10 the list by level with Resultat.
            const TReportDataTree arbre = index <= 9
                                              ? BuildListeResultats(contexte, classes, eleves)
                                              : BuildListeResultatsParNiveau(contexte, classes, eleves);
            // A list without any pupil's result is not printed blank.
            if (!ArbreAvecLignes(arbre))
                ShowWarning(QStringLiteral("Aucun élève concerné n'a été trouvé"));
            else
                PrintDataTree(arbre, index % 2 == 0 ? QStringLiteral("Resultat")
                                                    : QStringLiteral("ResultatMatricule"));
            break;
        }
        case 12:
            PrintListeResultatsCondensee(classes, eleves);
            break;
        case 13:
            PrintPalmaresParNiveau(classes, eleves);
            break;
        case 14:
            PrintPalmaresParClasse(classes, eleves);
            break;
        case 15:
            PrintRapportCompetence(classes, eleves);
            break;
        case 16:
            ImprimeExamensSecondeSession(eleves);
            break;
        default:
            break;
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TFrmBulletinEleve::PrintProcesVerbal(const QList<TClasse *> &classes, const QList<TEleve *> &eleves)
{
    if (!Ecole)
        return;
    // The leading :: in the loop below selects the free function that builds the documents; the
    // bare name would find this method instead.
    TImpressionDeliberation run;
    // A failure stops the document before any preview; the run frees what was prepared.
    for (const TDocumentDeliberation &d :
         ::PrintProcesVerbal(ContexteDocumentsFenetre(*this), classes, eleves))
        run.Ajoute(d);
    MontreDeliberation(this, run, QStringLiteral("Procès verbal de délibération"));
}

void TFrmBulletinEleve::PrintRapportCompetence(const QList<TClasse *> &classes, const QList<TEleve *> &eleves)
{
    if (!Ecole)
        return;
    const TDocumentDeliberation doc =
        BuildRapportCompetence(ContexteDocumentsFenetre(*this), classes, eleves);
    // A report without nodes stops here with a warning, before a run or preview exists.
    if (doc.Noeuds.isEmpty()) {
        ShowWarning(QStringLiteral("Aucun élève concerné n'a été trouvé"));
        return;
    }
    TImpressionDeliberation run;
    run.Ajoute(doc);
    MontreDeliberation(this, run, doc.Titre);
}

void TFrmBulletinEleve::PrintDataTree(const TReportDataTree &arbre, const QString &modele)
{
    // The template is looked up by name, and an empty one ends the call with no preview and no
    // message.
    const QByteArray gabarit = TFrmBulletinDocument::Modele(modele);
    if (gabarit.isEmpty())
        return;
    TImpressionDeliberation run;
    run.Ajoute(QStringLiteral("Test"), gabarit, arbre);
    MontreDeliberation(this, run, QStringLiteral("Test"));
}
