/*
 * Lets a teacher add or correct an observation for a class council, either on one subject or as
 * the educator's general remark. The dialog works on plain copies and reaches the pupil's records
 * only through a TSourceConseils, which a registered factory can replace. InitAjout or
 * InitModification must return true before the dialog is shown: they choose the council and fill
 * the subject list, whose item data tells btnOkClick what to write. The write happens before the
 * dialog closes, so an accepted result means the observation was saved. RemarquesConseilClasse
 * chains these steps for the menu command.
 */
#include "students/ui/Frm_AjoutSuiviScolaire.h"

#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// What an entry of the subject list carries.
enum class TPorteeSuivi { Rien, Conseil, Matiere };

const QString kMessageChampsSuivi = QStringLiteral("Veuillez renseigner les champs pour le suivi scolaire.");

// One list of the pupil's councils per dialog, read when first asked: what
// the dialog writes is saved at once through it.
class TSourceConseilsModele : public TSourceConseils
{
public:
    // Keeps a reference to the pupil, who must outlive this source.
    explicit TSourceConseilsModele(TEleve &eleve) : m_eleve(eleve) {}

    QList<TConseilObservation> Conseils() override
    {
        // Copies the councils in the order of the list. ChoisitConseil depends on that order when
        // it looks for the last one.
        QList<TConseilObservation> conseils;
        TConseilsClasse &liste = Liste();
        for (int i = 0; i < liste.Count(); ++i) {
            const TConseilClasse *c = liste.GetItem(i);
            conseils.append({c->Id, c->DATE_CONSEIL, c->SUIVI_EDUCATEUR});
        }
        return conseils;
    }

    QList<TSuiviObservation> Suivis(int conseilId) override
    {
        QList<TSuiviObservation> suivis;
        TConseilClasse *conseil = Liste().FindById(conseilId);
        // Reading an unknown council gives an empty list, whereas the two writers throw, so that
        // an entry cannot be lost silently.
        if (!conseil)
            return suivis;
        const TSuivisScolaires *liste = conseil->GetSuivis();
        for (int i = 0; i < liste->Count(); ++i) {
            const TSuiviScolaire *s = liste->GetItem(i);
            suivis.append({s->Id, s->MATIERE_ID, s->OBSERVATION});
        }
        return suivis;
    }

    QList<TMatiereObservation> Matieres() override
    {
        QList<TMatiereObservation> matieres;
        TGrille *grille = m_eleve.GetGrille();
        // A pupil without a grid, or a grid without subjects, gives an empty list. Grid lines with
        // no subject attached are skipped below.
        TMatieresClasse *lignes = grille ? grille->GetMatieresClasse() : nullptr;
        if (!lignes)
            return matieres;
        for (int i = 0; i < lignes->Count(); ++i) {
            const TMatiere *m = lignes->GetItem(i)->Matiere;
            if (m)
                matieres.append({m->Id, m->LIBELLE_OFFICIEL});
        }
        return matieres;
    }

    void EcritSuiviEducateur(int conseilId, const QString &texte) override
    {
        TConseilClasse *conseil = ConseilEcrit(conseilId);
        // The council belongs to the list cached in m_conseils, so the change is visible to later
        // reads at once. The old text and state are kept to undo it if the save fails.
        const QString avant = conseil->SUIVI_EDUCATEUR;
        const TObjectState etat = conseil->State;
        conseil->SUIVI_EDUCATEUR = texte;
        // Not the list's own Add: a council of the same moment would take the change.
        Liste().TDistributor::Add(conseil);
        try {
            Liste().Save();
        } catch (...) {
            // Without this, Conseils would go on returning a text that was never saved. The
            // exception is passed on for the dialog to report.
            conseil->SUIVI_EDUCATEUR = avant;
            conseil->State = etat;
            throw;
        }
    }

    void EcritSuivi(int conseilId, TSuiviObservation &suivi) override
    {
        TSuivisScolaires *suivis = ConseilEcrit(conseilId)->GetSuivis();
        // A positive identifier means an existing line to update. Anything else, such as the -1
        // set by InitModification, falls through to the creation below.
        if (suivi.Id > 0) {
            TSuiviScolaire *ligne = nullptr;
            for (int i = 0; i < suivis->Count() && !ligne; ++i)
                if (suivis->GetItem(i)->Id == suivi.Id)
                    ligne = suivis->GetItem(i);
            // An identifier from another council is an error, not a reason to create a line.
            if (!ligne)
                throw EDistributor(QStringLiteral("L'observation %1 n'appartient pas au conseil de classe %2.")
                                       .arg(suivi.Id)
                                       .arg(conseilId));
            // Same precaution as for the educator's text: all three values are restored if the
            // save throws, so the cached line matches what is stored.
            const int matiere = ligne->MATIERE_ID;
            const QString observation = ligne->OBSERVATION;
            const TObjectState etat = ligne->State;
            ligne->MATIERE_ID = suivi.MatiereId;
            ligne->OBSERVATION = suivi.Observation;
            suivis->Add(ligne);
            try {
                suivis->Save();
            } catch (...) {
                ligne->MATIERE_ID = matiere;
                ligne->OBSERVATION = observation;
                ligne->State = etat;
                throw;
            }
            return;
        }
        auto *ligne = new TSuiviScolaire;
        ligne->MATIERE_ID = suivi.MatiereId;
        ligne->OBSERVATION = suivi.Observation;
        suivis->Add(ligne);
        try {
            suivis->Save();
        } catch (...) {
            // The line leaves the list before it is freed; otherwise the cached list would keep a
            // dangling pointer.
            suivis->Remove(ligne);
            delete ligne;
            throw;
        }
        // Hands the new line's identifier back through the reference, so the caller's copy now
        // designates the saved line and a further write updates it.
        suivi.Id = ligne->Id;
    }

private:
    TConseilsClasse &Liste()
    {
        // Built at the first request, for this pupil and this school year only, then kept. Reads
        // and writes therefore work on the same objects.
        if (!m_conseils)
            m_conseils = std::make_unique<TConseilsClasse>(m_eleve.ELEVE_ID, m_eleve.AnneeScolaire, nullptr);
        return *m_conseils;
    }

    TConseilClasse *ConseilEcrit(int conseilId)
    {
        // Shared by both writers: it returns a council of the list or throws, so they need no null
        // check.
        TConseilClasse *conseil = Liste().FindById(conseilId);
        if (!conseil)
            throw EDistributor(
                QStringLiteral("Le conseil de classe %1 n'est pas un conseil de l'élève pour son année.")
                    .arg(conseilId));
        return conseil;
    }

    TEleve &m_eleve;
    std::unique_ptr<TConseilsClasse> m_conseils;
};

TFabriqueSourceConseils &FabriqueSourceConseils()
{
    // A local static is created at the first call, so registering a factory during start-up does
    // not depend on the initialisation order of files. The reference lets the setter and the
    // reader share it.
    static TFabriqueSourceConseils fabrique;
    return fabrique;
}

// The entry's data: what it carries and, for a subject, its identifier.
QVariant EntreeSuivi(TPorteeSuivi portee, int id = 0)
{
    // Two numbers are stored: the kind, then the subject. Subject 12 gives {2, 12} and the
    // educator's entry gives {1, 0}.
    return QVariantList{static_cast<int>(portee), id};
}

TPorteeSuivi PorteeEntree(const QComboBox *liste, int index)
{
    const QVariantList d = liste->itemData(index).toList();
    // A row without data, or an index outside the list, counts as Rien, which btnOkClick refuses.
    return d.isEmpty() ? TPorteeSuivi::Rien : static_cast<TPorteeSuivi>(d.at(0).toInt());
}

int MatiereEntree(const QComboBox *liste, int index)
{
    const QVariantList d = liste->itemData(index).toList();
    return d.size() < 2 ? 0 : d.at(1).toInt();
}

} // namespace

std::unique_ptr<TSourceConseils> SourceConseilsModele(TEleve &eleve)
{
    return std::make_unique<TSourceConseilsModele>(eleve);
}

void SetFabriqueSourceConseils(TFabriqueSourceConseils fabrique)
{
    // Applies to the sources created afterwards; those already handed out are unaffected. An empty
    // factory brings the default source back.
    FabriqueSourceConseils() = std::move(fabrique);
}

std::unique_ptr<TSourceConseils> CreeSourceConseils(TEleve &eleve)
{
    // The registered factory wins; without one the pupil's own records are used.
    if (FabriqueSourceConseils())
        return FabriqueSourceConseils()(eleve);
    return SourceConseilsModele(eleve);
}

TFrmAjoutSuiviScolaire::TFrmAjoutSuiviScolaire(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAjoutSuiviScolaire"));
    setWindowTitle(QStringLiteral("Ajout d'une observation"));
    auto *racine = new QVBoxLayout(this);

    lblConseilClasse = new QLabel(this);
    lblConseilClasse->setObjectName(QStringLiteral("lblConseilClasse"));
    QFont gras = lblConseilClasse->font();
    gras.setBold(true);
    lblConseilClasse->setFont(gras);
    racine->addWidget(lblConseilClasse);

    racine->addWidget(new QLabel(QStringLiteral("Matière concernée :"), this));
    cboxMatieres = new QComboBox(this);
    cboxMatieres->setObjectName(QStringLiteral("cboxMatieres"));
    racine->addWidget(cboxMatieres);

    racine->addWidget(new QLabel(QStringLiteral("Observation:"), this));
    memoObservation = new QPlainTextEdit(this);
    memoObservation->setObjectName(QStringLiteral("memoObservation"));
    racine->addWidget(memoObservation, 1);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    btnNo = new QPushButton(QStringLiteral("Annuler"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    btnOk = new QPushButton(QStringLiteral("Ajouter"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    boutons->addWidget(btnNo);
    boutons->addWidget(btnOk);
    racine->addLayout(boutons);

    // The button does not call accept directly: btnOkClick has to save first and may keep the
    // dialog open.
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnNo, &QPushButton::clicked, this, [this] { btnNoClick(); });
    resize(460, 320);
}

bool TFrmAjoutSuiviScolaire::ChoisitConseil(const TConseilObservation *conseil)
{
    if (conseil) {
        // The council is copied, so the caller's object need not survive this call.
        m_conseil = *conseil;
    } else {
        // The last council not yet past: the one a teacher prepares for.
        const QDate aujourdhui = Clock::Today().ToDate();
        bool trouve = false;
        // The loop has no break on purpose of the rule above: each match replaces the one before.
        // On 10 March, with councils listed as 5 March, 12 March and 20 June, it keeps 20 June. A
        // council held today still counts.
        for (const TConseilObservation &c : m_source->Conseils())
            if (c.Date.ToDate() >= aujourdhui) {
                m_conseil = c;
                trouve = true;
            }
        if (!trouve) {
            ShowWarning(
                QStringLiteral("Aucun conseil de classe n'a été planifié dans QUIO. Veuillez contacter le "
                               "responsable QUIO."));
            // The user has already been warned, so the callers only have to give up without
            // showing the dialog.
            return false;
        }
    }
    lblConseilClasse->setText(QStringLiteral("Conseil de classe du ") + FormatDateFull(m_conseil.Date));
    return true;
}

bool TFrmAjoutSuiviScolaire::InitAjout(TSourceConseils &source, const TConseilObservation *conseil,
                                       TEleve &eleve)
{
    // Set before ChoisitConseil, which reads the councils from it when none is given. The source
    // is not owned and must live as long as the dialog is used.
    m_source = &source;
    m_eleve = &eleve;
    m_modification = false;
    cboxMatieres->clear();
    if (!ChoisitConseil(conseil))
        return false;
    // The blank first row is the initial choice and carries Rien, so the user has to pick an entry
    // before anything can be saved.
    cboxMatieres->addItem(QString(), EntreeSuivi(TPorteeSuivi::Rien));
    // The educator's remark is offered only while it is empty; adding must not overwrite an
    // existing text.
    if (m_conseil.SuiviEducateur.isEmpty())
        cboxMatieres->addItem(LibelleSuiviEducateur(), EntreeSuivi(TPorteeSuivi::Conseil));
    QList<int> suivies;
    for (const TSuiviObservation &s : source.Suivis(m_conseil.Id))
        suivies << s.MatiereId;
    // Subjects already observed for this council are left out. With subjects 3, 5 and 8 and a
    // follow-up on 5, the list offers 3 and 8.
    for (const TMatiereObservation &m : source.Matieres())
        if (!suivies.contains(m.Id))
            cboxMatieres->addItem(m.Libelle, EntreeSuivi(TPorteeSuivi::Matiere, m.Id));
    cboxMatieres->setCurrentIndex(0);
    cboxMatieres->setEnabled(true);
    memoObservation->clear();
    setWindowTitle(QStringLiteral("Ajout d'une observation"));
    btnOk->setText(QStringLiteral("Ajouter"));
    return true;
}

bool TFrmAjoutSuiviScolaire::InitModification(TSourceConseils &source, const TConseilObservation *conseil,
                                              int matiereId, const TSuiviObservation *suivi, TEleve &eleve)
{
    m_source = &source;
    m_eleve = &eleve;
    m_modification = true;
    cboxMatieres->clear();
    if (!ChoisitConseil(conseil))
        return false;
    // The educator's entry needs an explicit council and no follow-up. It is added first, so when
    // present it is row 0, which the tests below rely on.
    if (conseil && !suivi)
        cboxMatieres->addItem(LibelleSuiviEducateur(), EntreeSuivi(TPorteeSuivi::Conseil));
    if (suivi) {
        m_suivi = *suivi;
    } else {
        // Assumes there is no follow-up yet, then looks for one on the subject. If none is found,
        // the -1 stays and EcritSuivi creates a line instead of updating one.
        m_suivi = TSuiviObservation{-1, matiereId, QString()};
        for (const TSuiviObservation &s : source.Suivis(m_conseil.Id))
            if (s.MatiereId == matiereId) {
                m_suivi = s;
                break;
            }
    }
    // The follow-up's subject, else the given one, else the educator's entry.
    int parSuivi = -1;
    // Differs from parSuivi only when the caller passes a follow-up. Without one, m_suivi already
    // carries matiereId and both searches look for the same subject.
    int parId = -1;
    for (const TMatiereObservation &m : source.Matieres()) {
        cboxMatieres->addItem(m.Libelle, EntreeSuivi(TPorteeSuivi::Matiere, m.Id));
        if (parSuivi < 0 && m.Id == m_suivi.MatiereId)
            parSuivi = cboxMatieres->count() - 1;
        if (parId < 0 && matiereId >= 0 && m.Id == matiereId)
            parId = cboxMatieres->count() - 1;
    }
    int choisi = parSuivi >= 0 ? parSuivi : parId;
    // Row 0 may also be an ordinary subject, hence the check of its kind. If nothing fits, the
    // index stays at -1 and btnOkClick refuses to save.
    if (choisi < 0 && cboxMatieres->count() > 0 && PorteeEntree(cboxMatieres, 0) == TPorteeSuivi::Conseil)
        choisi = 0;
    cboxMatieres->setCurrentIndex(choisi);
    QString texte = m_suivi.Observation;
    // For the educator's entry the text comes from the council, since m_suivi has none. A subject
    // in row 0 keeps its empty text.
    if (choisi == 0 && texte.isEmpty() && PorteeEntree(cboxMatieres, 0) == TPorteeSuivi::Conseil)
        texte = m_conseil.SuiviEducateur;
    memoObservation->setPlainText(texte);
    setWindowTitle(QStringLiteral("Mise à jour d'un suivi scolaire"));
    btnOk->setText(QStringLiteral("Valider"));
    // The entry is fixed while modifying: m_suivi identifies the line to update, and another
    // subject would move that line to it.
    cboxMatieres->setEnabled(false);
    return true;
}

void TFrmAjoutSuiviScolaire::btnOkClick()
{
    const int index = cboxMatieres->currentIndex();
    const QString texte = memoObservation->toPlainText();
    // An index of -1, when no row is selected, is treated like the blank entry.
    const TPorteeSuivi portee = index >= 0 ? PorteeEntree(cboxMatieres, index) : TPorteeSuivi::Rien;
    if (portee == TPorteeSuivi::Rien || texte.isEmpty()) {
        ShowWarning(kMessageChampsSuivi);
        memoObservation->setFocus();
        return;
    }
    try {
        if (portee == TPorteeSuivi::Conseil) {
            m_source->EcritSuiviEducateur(m_conseil.Id, texte);
            // m_conseil is a copy, so it has to be brought up to date by hand once the write has
            // succeeded.
            m_conseil.SuiviEducateur = texte;
        } else {
            // Works on a local copy. When modifying, it brings the identifier of the line to
            // update; m_suivi is replaced only after the write succeeds, so a failure leaves it as
            // it was.
            TSuiviObservation suivi = m_modification ? m_suivi : TSuiviObservation{};
            suivi.MatiereId = MatiereEntree(cboxMatieres, index);
            suivi.Observation = texte;
            m_source->EcritSuivi(m_conseil.Id, suivi);
            m_suivi = suivi;
        }
    } catch (const Exception &e) {
        // The dialog stays open with the text still in the memo, so the user can try again without
        // retyping it.
        ShowError(QStringLiteral("L'observation n'a pas pu être enregistrée : ") + e.Message());
        return;
    }
    accept();
}

void TFrmAjoutSuiviScolaire::btnNoClick()
{
    reject();
}

bool RemarquesConseilClasse(TEleve &eleve, int matiereId, QWidget *parent)
{
    // Declared before the dialog, so it is destroyed after it; the dialog holds a plain pointer to
    // it.
    std::unique_ptr<TSourceConseils> source = CreeSourceConseils(eleve);
    TFrmAjoutSuiviScolaire dialogue(parent);
    // No council is given, so the dialog picks one itself and the educator's entry is not offered.
    // The result is false both when no council is planned and when the user cancels.
    if (!dialogue.InitModification(*source, nullptr, matiereId, nullptr, eleve))
        return false;
    return ShowModal(dialogue) == QDialog::Accepted;
}

void RegisterRemarquesConseilCommand()
{
    TModuleCommand command;
    command.Module = kModuleProfesseur;
    command.ObjectName = QStringLiteral("btnRemarquesConseilClasse");
    command.Caption = QStringLiteral("Remarques pour le conseil de classe");
    // The selection is read when the command runs, not when it is registered. With no pupil
    // selected the command does nothing.
    command.Action = [](TFrmMain &main) {
        TEleve *eleve = main.EleveSelectionne();
        if (eleve)
            RemarquesConseilClasse(*eleve, main.MatiereSelectionneeId(), &main);
    };
    RegisterModuleCommand(std::move(command));
}
