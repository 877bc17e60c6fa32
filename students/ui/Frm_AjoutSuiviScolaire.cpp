#include "students/ui/Frm_AjoutSuiviScolaire.h"

#include "core/Database.h"
#include "core/SqlValues.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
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

class TSourceConseilsTables : public TSourceConseils
{
public:
    explicit TSourceConseilsTables(TEleve &eleve) : m_eleve(eleve) {}

    QList<TConseilObservation> Conseils() override
    {
        QList<TConseilObservation> conseils;
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("SELECT CONSEIL_CLASSE_ID, DATE_CONSEIL, SUIVI_EDUCATEUR FROM CONSEIL_CLASSE "
                           "WHERE ELEVE_ID = :eleve AND ANNEE_SCOLAIRE = :annee "
                           "ORDER BY DATE_CONSEIL, CONSEIL_CLASSE_ID"));
        q.ParamByName(QStringLiteral("eleve")).SetAsInteger(m_eleve.ELEVE_ID);
        q.ParamByName(QStringLiteral("annee")).SetAsInteger(m_eleve.AnneeScolaire);
        q.Open();
        for (; !q.Eof(); q.Next())
            conseils.append({q.FieldByName(QStringLiteral("CONSEIL_CLASSE_ID")).AsInteger(),
                             q.FieldByName(QStringLiteral("DATE_CONSEIL")).AsDateTime(),
                             q.FieldByName(QStringLiteral("SUIVI_EDUCATEUR")).AsString()});
        return conseils;
    }

    QList<TSuiviObservation> Suivis(int conseilId) override
    {
        QList<TSuiviObservation> suivis;
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT SUIVI_SCOLAIRE_ID, MATIERE_ID, OBSERVATION FROM SUIVI_SCOLAIRE "
                                   "WHERE CONSEIL_CLASSE_ID = :conseil ORDER BY SUIVI_SCOLAIRE_ID"));
        q.ParamByName(QStringLiteral("conseil")).SetAsInteger(conseilId);
        q.Open();
        for (; !q.Eof(); q.Next())
            suivis.append({q.FieldByName(QStringLiteral("SUIVI_SCOLAIRE_ID")).AsInteger(),
                           q.FieldByName(QStringLiteral("MATIERE_ID")).AsInteger(),
                           q.FieldByName(QStringLiteral("OBSERVATION")).AsString()});
        return suivis;
    }

    QList<TMatiereObservation> Matieres() override
    {
        QList<TMatiereObservation> matieres;
        TGrille *grille = m_eleve.GetGrille();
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
        TQueryInternal q;
        q.SQL().Add(QStringLiteral(
            "UPDATE CONSEIL_CLASSE SET SUIVI_EDUCATEUR = :texte WHERE CONSEIL_CLASSE_ID = :conseil"));
        q.ParamByName(QStringLiteral("texte")).SetAsString(texte);
        q.ParamByName(QStringLiteral("conseil")).SetAsInteger(conseilId);
        q.ExecSQL();
    }

    void EcritSuivi(int conseilId, TSuiviObservation &suivi) override
    {
        TQueryInternal q;
        if (suivi.Id > 0) {
            q.SQL().Add(
                QStringLiteral("UPDATE SUIVI_SCOLAIRE SET MATIERE_ID = :matiere, OBSERVATION = :texte "
                               "WHERE SUIVI_SCOLAIRE_ID = :id"));
            q.ParamByName(QStringLiteral("id")).SetAsInteger(suivi.Id);
        } else {
            const int id = DataModule1->NextCounter(QStringLiteral("SUIVI_SCOLAIRE"));
            q.SQL().Add(QStringLiteral("INSERT INTO SUIVI_SCOLAIRE (SUIVI_SCOLAIRE_ID, CONSEIL_CLASSE_ID, "
                                       "MATIERE_ID, OBSERVATION) VALUES (:id, :conseil, :matiere, :texte)"));
            q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
            q.ParamByName(QStringLiteral("conseil")).SetAsInteger(conseilId);
            suivi.Id = id;
        }
        q.ParamByName(QStringLiteral("matiere")).SetAsInteger(suivi.MatiereId);
        q.ParamByName(QStringLiteral("texte")).SetAsString(suivi.Observation);
        q.ExecSQL();
    }

private:
    TEleve &m_eleve;
};

TFabriqueSourceConseils &FabriqueSourceConseils()
{
    static TFabriqueSourceConseils fabrique;
    return fabrique;
}

// The entry's data: what it carries and, for a subject, its identifier.
QVariant EntreeSuivi(TPorteeSuivi portee, int id = 0)
{
    return QVariantList{static_cast<int>(portee), id};
}

TPorteeSuivi PorteeEntree(const QComboBox *liste, int index)
{
    const QVariantList d = liste->itemData(index).toList();
    return d.isEmpty() ? TPorteeSuivi::Rien : static_cast<TPorteeSuivi>(d.at(0).toInt());
}

int MatiereEntree(const QComboBox *liste, int index)
{
    const QVariantList d = liste->itemData(index).toList();
    return d.size() < 2 ? 0 : d.at(1).toInt();
}

} // namespace

std::unique_ptr<TSourceConseils> SourceConseilsTables(TEleve &eleve)
{
    return std::make_unique<TSourceConseilsTables>(eleve);
}

void SetFabriqueSourceConseils(TFabriqueSourceConseils fabrique)
{
    FabriqueSourceConseils() = std::move(fabrique);
}

std::unique_ptr<TSourceConseils> CreeSourceConseils(TEleve &eleve)
{
    if (FabriqueSourceConseils())
        return FabriqueSourceConseils()(eleve);
    return SourceConseilsTables(eleve);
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

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnNo, &QPushButton::clicked, this, [this] { btnNoClick(); });
    resize(460, 320);
}

bool TFrmAjoutSuiviScolaire::ChoisitConseil(const TConseilObservation *conseil)
{
    if (conseil) {
        m_conseil = *conseil;
    } else {
        // The last council not yet past: the one a teacher prepares for.
        const QDate aujourdhui = Clock::Today().ToDate();
        bool trouve = false;
        for (const TConseilObservation &c : m_source->Conseils())
            if (c.Date.ToDate() >= aujourdhui) {
                m_conseil = c;
                trouve = true;
            }
        if (!trouve) {
            ShowWarning(
                QStringLiteral("Aucun conseil de classe n'a été planifié dans QUIO. Veuillez contacter le "
                               "responsable QUIO."));
            return false;
        }
    }
    lblConseilClasse->setText(QStringLiteral("Conseil de classe du ") + FormatDateFull(m_conseil.Date));
    return true;
}

bool TFrmAjoutSuiviScolaire::InitAjout(TSourceConseils &source, const TConseilObservation *conseil,
                                       TEleve &eleve)
{
    m_source = &source;
    m_eleve = &eleve;
    m_modification = false;
    cboxMatieres->clear();
    if (!ChoisitConseil(conseil))
        return false;
    cboxMatieres->addItem(QString(), EntreeSuivi(TPorteeSuivi::Rien));
    if (m_conseil.SuiviEducateur.isEmpty())
        cboxMatieres->addItem(LibelleSuiviEducateur(), EntreeSuivi(TPorteeSuivi::Conseil));
    QList<int> suivies;
    for (const TSuiviObservation &s : source.Suivis(m_conseil.Id))
        suivies << s.MatiereId;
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
    if (conseil && !suivi)
        cboxMatieres->addItem(LibelleSuiviEducateur(), EntreeSuivi(TPorteeSuivi::Conseil));
    if (suivi) {
        m_suivi = *suivi;
    } else {
        m_suivi = TSuiviObservation{-1, matiereId, QString()};
        for (const TSuiviObservation &s : source.Suivis(m_conseil.Id))
            if (s.MatiereId == matiereId) {
                m_suivi = s;
                break;
            }
    }
    // The follow-up's subject, else the given one, else the educator's entry.
    int parSuivi = -1;
    int parId = -1;
    for (const TMatiereObservation &m : source.Matieres()) {
        cboxMatieres->addItem(m.Libelle, EntreeSuivi(TPorteeSuivi::Matiere, m.Id));
        if (parSuivi < 0 && m.Id == m_suivi.MatiereId)
            parSuivi = cboxMatieres->count() - 1;
        if (parId < 0 && matiereId >= 0 && m.Id == matiereId)
            parId = cboxMatieres->count() - 1;
    }
    int choisi = parSuivi >= 0 ? parSuivi : parId;
    if (choisi < 0 && cboxMatieres->count() > 0 && PorteeEntree(cboxMatieres, 0) == TPorteeSuivi::Conseil)
        choisi = 0;
    cboxMatieres->setCurrentIndex(choisi);
    QString texte = m_suivi.Observation;
    if (choisi == 0 && texte.isEmpty() && PorteeEntree(cboxMatieres, 0) == TPorteeSuivi::Conseil)
        texte = m_conseil.SuiviEducateur;
    memoObservation->setPlainText(texte);
    setWindowTitle(QStringLiteral("Mise à jour d'un suivi scolaire"));
    btnOk->setText(QStringLiteral("Valider"));
    cboxMatieres->setEnabled(false);
    return true;
}

void TFrmAjoutSuiviScolaire::btnOkClick()
{
    const int index = cboxMatieres->currentIndex();
    const QString texte = memoObservation->toPlainText();
    const TPorteeSuivi portee = index >= 0 ? PorteeEntree(cboxMatieres, index) : TPorteeSuivi::Rien;
    if (portee == TPorteeSuivi::Rien || texte.isEmpty()) {
        ShowWarning(kMessageChampsSuivi);
        memoObservation->setFocus();
        return;
    }
    try {
        if (portee == TPorteeSuivi::Conseil) {
            m_source->EcritSuiviEducateur(m_conseil.Id, texte);
            m_conseil.SuiviEducateur = texte;
        } else {
            TSuiviObservation suivi = m_modification ? m_suivi : TSuiviObservation{};
            suivi.MatiereId = MatiereEntree(cboxMatieres, index);
            suivi.Observation = texte;
            m_source->EcritSuivi(m_conseil.Id, suivi);
            m_suivi = suivi;
        }
    } catch (const Exception &e) {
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
    std::unique_ptr<TSourceConseils> source = CreeSourceConseils(eleve);
    TFrmAjoutSuiviScolaire dialogue(parent);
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
    command.Action = [](TFrmMain &main) {
        TEleve *eleve = main.EleveSelectionne();
        if (eleve)
            RemarquesConseilClasse(*eleve, main.MatiereSelectionneeId(), &main);
    };
    RegisterModuleCommand(std::move(command));
}
