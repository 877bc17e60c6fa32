#pragma once

#include "core/base/TDateTime.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TEleve;
class TTypeSanction;
struct TDemandeFaitRetard;

// "Discipline": the fact proposed for a pupil's unjustified late arrivals.
// It records nothing: ShowModal answers 1 for "Valider", 2 for "Annuler", and
// the caller reads the text and the chosen sanction type (empty when none).
class TFrmAjoutFaitDiscipline : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAjoutFaitDiscipline(QWidget *parent = nullptr);
    ~TFrmAjoutFaitDiscipline() override;

    // `premier` 0: the number is a threshold reached on `dernier`.
    void Init(TEleve &eleve, int nombre, TDateTime premier, TDateTime dernier);

    QLabel *lblTitre;
    QLabel *lblPrenom;
    QLabel *lblNomEleve;
    QLabel *lblClasse;
    QPlainTextEdit *memFait;
    QComboBox *cmbTypeSanction;
    QPushButton *btnAttribuerSanction;
    QPushButton *PNGButton1;

private:
    std::unique_ptr<TTypeSanction> m_types;
    int m_nombre = 0;
    TEleve *m_eleve = nullptr;
    TDateTime m_dernier;
    TDateTime m_premier;
};

// The late-arrivals list's "Attribuer une sanction": the dialog, then the
// fact in the pupil's register; a refusal is shown and nothing is written.
bool AttribueSanctionRetard(const TDemandeFaitRetard &demande);
// Installs it as the late-arrivals list's hook.
void InstallAjoutFaitDiscipline();
