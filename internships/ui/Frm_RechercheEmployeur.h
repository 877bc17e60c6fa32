#pragma once

#include "internships/Class_Stages.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class TForm2;
class TWizardPages;

// "Recherche d'un lieu de stage": the employers found by a fragment of their name,
// or narrowed by locality and sector in either order, ticked, their notes
// amended on the way, and a recap of the chosen ones printed. Works on its
// own employers, read when it is shown.
class TFrmRechercheEmployeur : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmRechercheEmployeur(QWidget *parent = nullptr);
    ~TFrmRechercheEmployeur() override;

    // Reads the employers and shows the first page.
    void FormShow();
    TEmployeurs *Employeurs() const { return m_employeurs.get(); }
    // The employers ticked in the result tree when the end page was shown.
    const QList<TEmployeur *> &Choisis() const { return m_choisis; }
    // The ticked sectors' labels, one a line; empty on the name route.
    QString TexteSecteurs() const;
    // The recap preview of the chosen employers (Finish with the box
    // ticked).
    void PrintRecap();
    // Writes the shown employer's notes when the memo changed.
    void SauveNotes();

    TWizardPages *wmWizard;
    QRadioButton *rbNom, *rbGeo, *rbSecteur;
    QLineEdit *edtNom;
    QTreeWidget *lvLocalites, *lvSecteurs, *tvResultat;
    QPushButton *btnToutesLocalites, *btnAucuneLocalite, *btnTousSecteurs, *btnAucunSecteur;
    QPlainTextEdit *memoNotes;
    QLineEdit *edRue, *edLocalite, *edTelephone, *edFax, *edGsm, *edResponsable, *edFonction,
        *edTelResponsable;
    QPlainTextEdit *memoRecap;
    QCheckBox *cbImprimer;

protected:
    bool eventFilter(QObject *objet, QEvent *event) override;

private:
    void ChoixChange();
    void FillLocalites();
    void FillSecteurs();
    void StoreLocalites();
    void StoreSecteurs();
    void BuildResultTree();
    void BuildRecap();
    void MontreEmployeur(QTreeWidgetItem *item);
    void Terminer();

    std::unique_ptr<TEmployeurs> m_employeurs;
    TListeEmployeurs m_candidats;
    QStringList m_localites;
    QList<const TSecteurActivite *> m_secteurs;
    QList<TEmployeur *> m_choisis;
    TEmployeur *m_employeurNotes = nullptr;
    bool m_notesModifiees = false;
    bool m_remplit = false;
};

// Opens the search modally, then releases it.
void OuvreRechercheEmployeur(QWidget *parent);
