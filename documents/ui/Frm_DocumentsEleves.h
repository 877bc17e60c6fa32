#pragma once

#include "discipline/StatutsSms.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QListView;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDatabase;
class TEcole;
class TEleve;
class TModeleDocument;
class TModelesDocuments;
class TPrintChoiceMessage;
class TWordMergeRun;

// The state window of the SMS refresh: made on first use over the main
// window, given both texts and the position, freed when position reaches
// maximum.
void ShowSmsStatus(const QString &text1, const QString &text2, int position, int maximum);
// The state window while it exists (null otherwise).
QWidget *SmsStatusWindow();

// "Gestion des documents types Word": the school's Word models of the
// general families, flat or by family, merged for the current pupil, chosen
// pupils or classes through the print wizard; also the refresh of the SMS
// delivery states. Other windows make it hidden, give it a year and call its
// merge.
class TFrmDocumentsEleves : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmDocumentsEleves(QWidget *parent = nullptr);
    ~TFrmDocumentsEleves() override;

    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const;
    TEleve *EleveCourant() const { return m_eleve; }

    // The merge (see TWordMergeRun).
    bool GenerateWordDocument(TModeleDocument *model, const QStringList &pupilIds, bool showProgress,
                              bool openInWord, const QStringList *extraValues = nullptr);
    bool GenerateForPupil(TModeleDocument *model, TEleve *pupil, const QStringList &values, bool openInWord);
    TWordMergeRun &Fusion() const { return *m_fusion; }

    // The window's own collection, loaded once at creation.
    TModelesDocuments *Modeles() const { return m_modeles.get(); }
    // (title, model) of the listed families, obsolete models included, in
    // the collection's order.
    const QList<QPair<QString, TModeleDocument *>> &ModelesAffiches() const { return m_affiches; }
    // Families 7, 8, 10, 11 and 12 belong to other windows.
    static bool FamilleListee(int famille);

    bool VueParFamille() const { return m_vueFamille; }
    // The family whose models are listed in the family view; -1 while the
    // folders are shown.
    int FamilleAffichee() const { return m_familleAffichee; }
    // The list's item is a model (null for a folder or no item).
    static TModeleDocument *ModeleDe(const QTreeWidgetItem *item);
    // The family of a folder item; -1 for a model or no item.
    static int FamilleDe(const QTreeWidgetItem *item);
    // The selected item's model, null when none or a folder is selected.
    TModeleDocument *ModeleSelectionne() const;

    // A click on a column title (0 title, 1 family).
    void TriColonne(int colonne);
    // A double click on an item: a folder opens, a model is offered for printing.
    void OuvreElement(QTreeWidgetItem *item);
    // btnRefresh: the delivery states of the SMS relay.
    void ActualiseStatutsSms();

    QLabel *lblTitre;
    QTreeWidget *lstDocuments; // the detail view; the list's items
    QListView *lstIcones;      // the same items as icons
    QToolButton *SpeedButton2; // "Affichage par icônes"
    QToolButton *SpeedButton4; // "Affichage par détail"
    QToolButton *btnDossier;   // "Affichage par famille"
    QToolButton *btnRemonte;   // "Dossier parent"
    QPushButton *btnRefresh;   // "Actualiser la liste"
    QToolButton *SpeedButton1; // "Légende"
    QWidget *PanLegende;
    QToolButton *SpeedButton5; // "Cacher les informations élèves"

protected:
    void customEvent(QEvent *event) override;

private:
    void ConstruitListe();
    void ConstruitDossiers();
    void BasculeVueFamille(bool parFamille);
    void OffreImpression();
    void Imprime(const TPrintChoiceMessage &choix);

    std::unique_ptr<TWordMergeRun> m_fusion;
    std::unique_ptr<TModelesDocuments> m_modeles;
    QList<QPair<QString, TModeleDocument *>> m_affiches;
    TEleve *m_eleve = nullptr;
    bool m_vueFamille = false;
    int m_familleAffichee = -1;
    bool m_triDecroissant[2] = {false, false};
};

// Adds "Gestion des Documents Types Word" to the main window's
// "Etablissement" tab: it docks the window with the main window's year and
// tells it the tree's current selection.
void RegisterDocumentsElevesCommand();
