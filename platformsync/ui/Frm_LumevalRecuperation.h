#pragma once

#include "platformsync/RecuperationLumeval.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TEcole;
class TRapportListe;

// The technician's repair window: seven pages, each reading one of the
// platform's text exports, checking it and writing it back.
class TFrmLumevalRecuperation : public QWidget
{
public:
    explicit TFrmLumevalRecuperation(QWidget *parent = nullptr);
    ~TFrmLumevalRecuperation() override;

    void Init(TEcole *ecole);

    void LoadPupils();
    void CheckPupils();
    void ReassignPupilIds();
    void LoadAbsences();
    void CheckAbsences();
    void RecreateAbsences();
    void LoadGrades();
    void CheckGrades();
    void LoadComments();
    void CheckComments();
    void LoadMeals();
    void RecreateMeals();
    void LoadFees();
    void RecreateFees();
    void LoadPupilFees();
    void RecreatePupilFees();
    // The grade anomalies, printed in preview.
    void PrintAnomalies();

    // The file-open dialog, replaced by the tests.
    std::function<QString()> ChoixFichier;
    // Shows the prepared anomaly report (in preview); the tests look at it.
    std::function<void(TRapportListe &)> ImprimeAnomalies;

    QTabWidget *Pages;
    // Pupils.
    QPlainTextEdit *MemoEleves;
    QTreeWidget *ListeElevesBase, *ListeElevesNonTrouves;
    QLabel *lblEleves;
    // Absences (its pane shows every other file too).
    QPlainTextEdit *MemoFichier;
    QTreeWidget *ListeAbsences;
    QLabel *lblAbsences;
    QLineEdit *edtJustifAbsence, *edtJustifRetard, *edtJustifPresent;
    // Grades.
    QPlainTextEdit *MemoPoints;
    QTreeWidget *ListePoints, *ListeAnomaliesPoints;
    QLabel *lblPoints;
    QCheckBox *chkInjecterPoints, *chkCoteIncorrecte, *chkElevesInconnus, *chkMatieresExclues;
    QLineEdit *edtMatieresExclues;
    // Comments.
    QTreeWidget *ListeCommentaires, *ListeAnomaliesCommentaires;
    QLabel *lblCommentaires;
    QCheckBox *chkInjecterCommentaires;
    // Meals, fees, pupils' fees.
    QTreeWidget *ListeRepas, *ListeFrais, *ListeFraisEleves;
    QLabel *lblRepas, *lblFrais, *lblFraisEleves;
    QLineEdit *edtDebutRepas, *edtDernierFrais;

    std::vector<recuperation::TAnomalie> AnomaliesPoints() const { return m_anomaliesPoints; }

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QStringList Ouvre(QPlainTextEdit *pane);
    void Execute(const std::function<void()> &travail);

    TEcole *m_ecole = nullptr;
    std::vector<recuperation::TEleveFichier> m_eleves;
    std::vector<recuperation::TEleveBase> m_base;
    int m_idMaximum = -1;
    std::vector<recuperation::TAbsenceFichier> m_absences;
    std::vector<recuperation::TPointFichier> m_points;
    std::vector<recuperation::TCommentaireFichier> m_commentaires;
    std::vector<recuperation::TRepasFichier> m_repas;
    std::vector<recuperation::TFraisFichier> m_frais;
    std::vector<recuperation::TFraisEleveFichier> m_fraisEleves;
    std::vector<recuperation::TAnomalie> m_anomaliesPoints;
};
