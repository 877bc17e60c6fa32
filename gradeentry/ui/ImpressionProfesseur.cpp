/*
 * Answers the print messages of the teacher workspace: it offers the available reports, then
 * produces the chosen one for the selected teachers. Imprime checks the choice, has
 * NoeudProfesseur supply each teacher's subject, class and pupil nodes, and turns each subject
 * into one document; output starts once all documents exist. The nodes stay in TreeNT2 between
 * prints and are dropped when the workspace's teacher list changes. The platform access document
 * takes a separate path, with its own checks and a temporary tree.
 */
#include "gradeentry/ui/ImpressionProfesseur.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/TNewRapport.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "gradeentry/ArbreProfesseur.h"
#include "gradeentry/ImpressionProfesseur.h"
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_InProgress.h"
#include "shell/WindowMessages.h"
#include "students/ui/LettresConnexion.h"

#include <QApplication>
#include <QFile>
#include <QTreeWidget>
#include <vector>

namespace IP = ImpressionProfesseur;

namespace {

// Reads a report layout from the embedded resources; a name that cannot be opened gives an empty
// array, not an error.
QByteArray ModeleProfesseur(const QString &nom)
{
    QFile f(QStringLiteral(":/gradeentry/modeles/") + nom + QStringLiteral(".json"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The subject node of TreeNT2 as the logic reads it.
IP::TSujetImpression SujetDuNoeud(const QTreeWidgetItem *noeud)
{
    IP::TSujetImpression sujet;
    sujet.Libelle = noeud->text(0);
    sujet.Matiere = NodeMatiere(noeud);
    for (int i = 0; i < noeud->childCount(); ++i) {
        const QTreeWidgetItem *c = noeud->child(i);
        IP::TClasseImpression classe;
        classe.Libelle = c->text(0);
        // Children that carry no pupil are skipped, but a class left without pupils is still added
        // to the subject.
        for (int j = 0; j < c->childCount(); ++j)
            if (TEleve *e = NodeEleve(c->child(j)))
                classe.Eleves.append({c->child(j)->text(0), e});
        sujet.Classes << classe;
    }
    return sujet;
}

} // namespace

TImpressionProfesseur::TImpressionProfesseur(TEspaceProfesseur *espace) : QObject(espace), m_espace(espace) {}

TImpressionProfesseur::~TImpressionProfesseur() = default;

// Hands the event to RouteImpression with two callbacks, one making the offer and one receiving
// the user's choice, and passes its result back.
bool TImpressionProfesseur::Route(QEvent *event)
{
    return RouteImpression(
        event, [this] { Offre(); },
        [this](const TPrintChoiceMessage &choix) {
            QList<TProfesseur *> choisis;
            // The selection holds generic objects, so entries that are not teachers are dropped by
            // the cast.
            for (const auto &ligne : choix.Selection)
                if (auto *p = dynamic_cast<TProfesseur *>(ligne.second))
                    choisis << p;
            Imprime(choix.ReportIndex, choisis);
        });
}

void TImpressionProfesseur::Offre()
{
    // A docked window answers for itself in generation 1.
    if (m_espace->Generation.Generation == 1 && m_espace->DockedWindow())
        return;
    TPrintOfferMessage offre;
    offre.Reports = IP::Rapports(m_espace->Generation.Generation, GlobalParams.WEB_URL);
    offre.ChooseClasses = false;
    offre.ChooseStudents = false;
    offre.ChoosePeriod = false;
    offre.ChooseTeachers = true;
    // 0 stands for no current teacher.
    offre.SelectedId = m_espace->ProfCourant && m_espace->ProfCourant->Professeur
                           ? m_espace->ProfCourant->Professeur->Id
                           : 0;
    offre.Sender = m_espace;
    SendToAllWindows(offre);
}

// Returns the teacher's root node, building it at the first request and reusing it afterwards. The
// children are the subjects, each filled with its classes and pupils.
QTreeWidgetItem *TImpressionProfesseur::NoeudProfesseur(TProfBulletin *professeur)
{
    QTreeWidget *arbre = m_espace->TreeNT2;
    // The subject entries belong to the teacher list: a new list, a new tree.
    if (m_liste != m_espace->ListeProfs()) {
        // The old nodes point at subject entries of the former list, so they must go before any
        // lookup.
        arbre->clear();
        m_liste = m_espace->ListeProfs();
    }
    for (int i = 0; i < arbre->topLevelItemCount(); ++i)
        if (NodeProfesseur(arbre->topLevelItem(i)) == professeur->Professeur)
            return arbre->topLevelItem(i);
    QTreeWidgetItem *racine = AjouteNoeud(arbre, nullptr, professeur->Professeur->GetFullName());
    SetNodeData(racine, professeur->Professeur);
    TArbreProfesseur liste = ListeArbreProfesseur(*professeur, Clock::Today(), GlobalParams.ANNEE);
    for (TSujetProfesseur &sujet : liste.Sujets) {
        QTreeWidgetItem *noeud = AjouteNoeud(arbre, racine, sujet.Matiere->LIBELLE_OFFICIEL);
        SetNodeData(noeud, sujet.Matiere);
        FillTreeNTListeEleves(arbre, noeud, m_espace->Ecole, sujet.Eleves, false);
    }
    return racine;
}

// Lists the pupils still in use on screen, those of the open class node plus the current pupil, so
// that LibereCartes spares their cards. The current pupil may appear twice.
QList<TEleve *> TImpressionProfesseur::ElevesGardes() const
{
    QList<TEleve *> garder;
    if (QTreeWidgetItem *classe = m_espace->NoeudClasseCourant)
        for (int i = 0; i < classe->childCount(); ++i)
            if (TEleve *e = NodeEleve(classe->child(i)))
                garder << e;
    if (m_espace->EleveCourant)
        garder << m_espace->EleveCourant;
    return garder;
}

void TImpressionProfesseur::Imprime(int rapport, const QList<TProfesseur *> &choisis)
{
    const int generation = m_espace->Generation.Generation;
    TProfsBulletin *profs = m_espace->ListeProfs();
    if (!m_espace->Ecole || !profs)
        return;
    QList<int> ids;
    for (const TProfesseur *p : choisis)
        ids << p->Id;
    const int courant = m_espace->ProfCourant && m_espace->ProfCourant->Professeur
                            ? m_espace->ProfCourant->Professeur->Id
                            : 0;
    // Checked before the report kinds are told apart, so a refused choice blocks the platform
    // document as well.
    if (!IP::ChoixPermis(m_espace->ProfesseurUtilisateur, generation, ids, courant)) {
        ShowWarning(IP::MessageChoixRefuse());
        return;
    }
    // In any generation other than 1 this choice ends here without output.
    if (rapport == IP::DocumentPlateforme) {
        if (generation == 1)
            DocumentPlateforme(choisis);
        return;
    }
    if (rapport != IP::FeuillesCotes && rapport != IP::BulletinProf)
        return;
    // The generation's default holds unless the question is asked; then the answer alone decides
    // between preview and direct printing.
    bool apercu = IP::ApercuSansQuestion(generation);
    if (IP::QuestionApercu(generation, choisis.size()))
        apercu = AskConfirmation(IP::TexteQuestionApercu());

    // Everything is built before anything is output: if the third of five teachers throws, the
    // documents of the first two are discarded and nothing is printed.
    std::vector<TReportDataTree> documents;
    try {
        for (int i = 0; i < choisis.size(); ++i) {
            TProfBulletin *pb = profs->FindByProfesseur(choisis.at(i)->Id);
            if (choisis.size() > 1) {
                if (!m_progression) {
                    m_progression = std::make_unique<TFrmInProgress>(m_espace);
                    m_progression->setObjectName(QStringLiteral("FrmDocumentsProfesseur"));
                    m_progression->SetTitle(QStringLiteral("Documents professeur"));
                }
                // With three teachers i runs 0, 1, 2 against a maximum of 2, so the bar is full at
                // the last one. The test on the size keeps the maximum at 1 or more.
                m_progression->SetProgress(i, int(choisis.size()) - 1);
                m_progression->SetTexts(IP::MessageProgression(rapport),
                                        pb && pb->Professeur ? pb->Professeur->GetFullName() : QString());
                m_progression->show();
            }
            // Tested after the progress step, so a teacher without an entry in the list still
            // moves the bar.
            if (!pb || !pb->Professeur)
                continue;
            QTreeWidgetItem *racine = NoeudProfesseur(pb);
            const QString nomProf = pb->Professeur->GetFullName();
            // One document per subject: a teacher with three subjects adds three.
            for (int s = 0; s < racine->childCount(); ++s) {
                const IP::TSujetImpression sujet = SujetDuNoeud(racine->child(s));
                TReportDataTree doc;
                if (rapport == IP::FeuillesCotes) {
                    doc = IP::FeuilleCotes(nomProf, &sujet, generation, GlobalParams.NOM_ECOLE,
                                           m_espace->Ecole->AnneeScolaire);
                } else {
                    QString avertissement;
                    doc = IP::BulletinProfesseur(nomProf, pb->Professeur, &sujet, GlobalParams.NOM_ECOLE,
                                                 m_espace->Ecole->AnneeScolaire, &avertissement);
                    // The warning interrupts the loop but does not drop the document, which is
                    // stored below.
                    if (!avertissement.isEmpty())
                        ShowWarning(avertissement);
                }
                // Comes after the document is made, since building it needs the pupils. The kept
                // pupils are read again for each subject.
                IP::LibereCartes(sujet, ElevesGardes());
                documents.push_back(std::move(doc));
            }
        }
    } catch (const Exception &e) {
        // The progress window goes before the message so that it does not stay open behind it.
        m_progression.reset();
        ShowError(e.Message());
        return;
    }
    m_progression.reset();

    const QByteArray modele = ModeleProfesseur(IP::NomModele(rapport));
    for (const TReportDataTree &doc : documents) {
        // Each document gets its own report, so in preview mode three documents open three
        // previews in turn. The report receives the address of the document, which the vector
        // keeps in place during the loop.
        TNewRapport r(QStringLiteral("Test"), modele, &doc);
        if (apercu)
            r.ShowReport();
        else
            r.Print();
    }
}

// Three conditions can stop it before the preview: a refusal message, a declined question about
// teachers without a password, or an empty list of records.
void TImpressionProfesseur::DocumentPlateforme(const QList<TProfesseur *> &choisis)
{
    try {
        const QString refus = IP::RefusDocumentPlateforme(choisis);
        if (!refus.isEmpty()) {
            ShowWarning(refus);
            return;
        }
        const int sans = IP::SansMotDePasse(choisis);
        if (sans > 0 && !AskWarning(IP::QuestionSansMotDePasse(sans)))
            return;
        const QList<IP::TFichePlateforme> fiches =
            IP::FichesPlateforme(choisis, *m_espace->Ecole->GetProfesseurs(), Clock::Today());
        if (fiches.isEmpty())
            return;
        // Has no parent and is declared before the report that reads it, so it is destroyed after
        // that report.
        QTreeWidget arbre;
        arbre.setObjectName(QStringLiteral("TreeDocumentPlateforme"));
        for (const IP::TFichePlateforme &fiche : fiches)
            AddReportItem(&arbre, nullptr, fiche.Texte, fiche.Champs);
        TRapportListe r(QStringLiteral("Document d'accès à la plateforme internet"),
                        ModeleProfesseur(IP::NomModele(IP::DocumentPlateforme)), &arbre);
        r.SetVariables(IP::VariablesPlateforme(AdresseWebProfesseurs()));
        // The image in GlobalVar wins over the one in GlobalParams; when both are null no picture
        // is set.
        const QImage logo = GlobalVar.LogoImage.isNull() ? GlobalParams.Logo : GlobalVar.LogoImage;
        if (!logo.isNull())
            r.SetPicture(logo);
        r.ShowReport();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// WEB_VERS selects the form: 0 puts http before WEB_URL unchanged, 1 puts https before the
// converted address, and another value such as 2 gives an empty string.
QString AdresseWebProfesseurs()
{
    if (GlobalParams.WEB_VERS == 0)
        return QStringLiteral("http://") + GlobalParams.WEB_URL;
    if (GlobalParams.WEB_VERS == 1)
        return QStringLiteral("https://") + AdressePubliqueLumeval(GlobalParams.WEB_URL);
    return {};
}
