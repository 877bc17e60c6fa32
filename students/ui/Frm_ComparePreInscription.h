#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class TEleve;

// Asked by the import of the administration's pupil file when it meets a
// pupil newly enrolled there: is he one of the pupils pre-enrolled here?
// The caller fills the two labels and the list (each entry a text with its
// TEleve* as item data), runs it through ShowModal, and on OK takes
// EleveChoisi().
class TFrmComparePreInscription : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmComparePreInscription(QWidget *parent = nullptr);

    // The chosen entry's pupil; null after a cancel or without a choice.
    TEleve *EleveChoisi() const;

    QLabel *lblNomEleve;
    QLabel *lblClasse;
    QComboBox *cmbListeEleve;
    QPushButton *BitBtn1; // "Valider"
    QPushButton *BitBtn2; // "Eleve non préinscrit"

public:
    void BitBtn1Click();
};
