#pragma once

#include <QWidget>
#include <memory>

class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TGroupeProduit;
class TGroupesProduits;
class TGroupesRepas;
class TTypesRepas;

// "Gestionnaire de groupe de produits": the product groups of the devices,
// and the meal types linked to each. The collections live from the first
// show to the window's end; the catalogue is read afresh each time a
// group's products are opened, so that a type another workstation added is
// never taken for a gone one.
class TFrmGroupeRepas : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmGroupeRepas(QWidget *parent = nullptr);
    ~TFrmGroupeRepas() override;

    QPushButton *btnAjout;
    QPushButton *btnModifier;
    QPushButton *btnSuppression;
    QTabWidget *PageControl1;
    QWidget *tsGroupe;
    QWidget *tsProduit;
    QTreeWidget *tvGroupeProduit;
    QTreeWidget *tvProduitGroupe; // the group's products
    QTreeWidget *tvRepas;         // the products free for the group, by family
    QPushButton *Button1;
    QPushButton *Button2;

    TGroupesProduits *Groupes() const { return m_groupes.get(); }
    TGroupesRepas *Liens() const { return m_liens.get(); }

public Q_SLOTS:
    void btnAjoutClick();
    void btnModifierClick();
    void btnSuppressionClick();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void RemplitGroupes(int selection);
    TGroupeProduit *GroupeSelectionne() const;
    void OuvreProduits();
    void tvGroupeProduitDblClick();
    void PageControl1Change(int index);
    void tvRepasCheckClick(QTreeWidgetItem *item);
    bool PeutModifier() const;

    std::unique_ptr<TGroupesProduits> m_groupes;
    std::unique_ptr<TGroupesRepas> m_liens;
    std::unique_ptr<TTypesRepas> m_types;
    bool m_montre = false;
};

// The meals tab's command docking the window.
void InstallGroupeRepasCommand();
