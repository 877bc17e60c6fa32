#pragma once

#include "core/base/TDateTime.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TEleve;

// A class council as the observation dialog sees it.
struct TConseilObservation
{
    int Id = -1;
    TDateTime Date; // with its time
    QString SuiviEducateur;
};

// A follow-up observation of one subject at a council; Id -1 until stored.
struct TSuiviObservation
{
    int Id = -1;
    int MatiereId = 0;
    QString Observation;
};

// A subject the observation may be about.
struct TMatiereObservation
{
    int Id = 0;
    QString Libelle;
};

// Where the dialog reads and writes one pupil's councils, as value types so
// that the dialog can be tried on councils held in memory.
class TSourceConseils
{
public:
    virtual ~TSourceConseils() = default;
    // The pupil's councils of its year, by date.
    virtual QList<TConseilObservation> Conseils() = 0;
    virtual QList<TSuiviObservation> Suivis(int conseilId) = 0;
    // The subjects offered, in report-card order.
    virtual QList<TMatiereObservation> Matieres() = 0;
    // Each writes at once and raises on failure; a new follow-up gets its Id.
    virtual void EcritSuiviEducateur(int conseilId, const QString &texte) = 0;
    virtual void EcritSuivi(int conseilId, TSuiviObservation &suivi) = 0;
};

// The pupil's councils of its year through the council model
// (TConseilsClasse, TSuivisScolaires), each write saved at once; the subjects
// are those of the pupil's course grid.
std::unique_ptr<TSourceConseils> SourceConseilsModele(TEleve &eleve);

// Who makes the source of a pupil: the program may install another one (its
// report card's subjects, say); empty, SourceConseilsModele is used.
using TFabriqueSourceConseils = std::function<std::unique_ptr<TSourceConseils>(TEleve &)>;
void SetFabriqueSourceConseils(TFabriqueSourceConseils fabrique);
std::unique_ptr<TSourceConseils> CreeSourceConseils(TEleve &eleve);

// "Ajout d'une observation": an observation of a pupil's class council, for
// one subject or as the educator's follow-up.
class TFrmAjoutSuiviScolaire : public QDialog
{
public:
    explicit TFrmAjoutSuiviScolaire(QWidget *parent = nullptr);

    // Add mode. Without a council the one planned next is taken; false (after
    // the warning) when there is none: the dialog is then not to be shown.
    bool InitAjout(TSourceConseils &source, const TConseilObservation *conseil, TEleve &eleve);
    // Change mode: the given follow-up, else the council's one of the subject
    // (a new one when it has none); matiereId -1 for the educator's text.
    bool InitModification(TSourceConseils &source, const TConseilObservation *conseil, int matiereId,
                          const TSuiviObservation *suivi, TEleve &eleve);

    void btnOkClick();
    void btnNoClick();

    // The entry of the educator's follow-up.
    static QString LibelleSuiviEducateur() { return QStringLiteral("Suivi éducateur"); }

    bool ModeModification() const { return m_modification; }
    const TConseilObservation &Conseil() const { return m_conseil; }

    QLabel *lblConseilClasse;
    QComboBox *cboxMatieres;
    QPlainTextEdit *memoObservation;
    QPushButton *btnNo;
    QPushButton *btnOk;

private:
    bool ChoisitConseil(const TConseilObservation *conseil);
    void Enregistre();

    TSourceConseils *m_source = nullptr;
    TEleve *m_eleve = nullptr;
    TConseilObservation m_conseil;
    TSuiviObservation m_suivi;
    bool m_modification = false;
};

// The teacher's "Remarques pour le conseil de classe": the dialog in change
// mode for a pupil and the teacher's subject (-1 for none), on the council
// planned next. Shown modally; true when an observation was recorded.
bool RemarquesConseilClasse(TEleve &eleve, int matiereId, QWidget *parent = nullptr);

// Registers the command on the teacher's tab.
void RegisterRemarquesConseilCommand();
