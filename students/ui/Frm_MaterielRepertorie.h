#pragma once

#include <QWidget>

class QPushButton;
class QTreeWidget;

// "Matériel Repertorié": a docked window whose collapsible side panel holds
// the (still empty) tree of the listed equipment.
class TFrmMaterielRepertorie : public QWidget
{
public:
    explicit TFrmMaterielRepertorie(QWidget *parent = nullptr);

    static constexpr int kLargeurReduite = 30;
    static constexpr int kLargeurOuverte = 217;

    void btnAgrandiPanelClick();
    void btnRetreciPanelClick();

    QWidget *PanFiltre;
    QTreeWidget *tvMateriel;
    QPushButton *btnAgrandiPanel;
    QPushButton *btnRetreciPanel;
};

// The main window's "Matériel Répertorié" command, on the "Etablissement" tab.
void RegisterMaterielRepertorieCommand();
