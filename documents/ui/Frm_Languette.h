#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QRadioButton;
class TEcole;
class TEleve;
class TPrintChoiceMessage;

// One name strip: a record of the strips' report, its text the upper-cased
// last name of its first pupil, its fields "NomPrenomEleve<slot>=<name>"
// (slot 1 to the format's names per strip).
struct TLanguette
{
    QString Texte;
    QStringList Champs;
};

// The strips of these pupils, `parLanguette` names a strip (4, 2 or 1), in
// the pupils' order: a strip is full, or ends where the class changes (the
// next class starts its own strip at slot 1). A pupil listed twice gets two
// names.
QList<TLanguette> ConstruitLanguettes(const QList<TEleve *> &eleves, int parLanguette);

// The pupils of a print choice: for each chosen class, in order, its pupils
// who have not left, in the class's order; then each pupil chosen by
// identifier (left or not). A key or identifier the year does not know is
// skipped; nothing removes a pupil chosen both ways.
QList<TEleve *> ElevesLanguettes(const TEcole &ecole, const QStringList &clesClasses, const QStringList &ids);

// "Languettes pour dossiers suspendus": the name strips for the tabs of the
// pupils' hanging folders. The window shows the three formats and a mock-up
// of the chosen one; the print button brings the print wizard with its
// class/pupil page (6026 -> 6027) and the choice (6028) is printed through
// the list builder with the format's template, in the preview.
class TFrmLanguette : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmLanguette(QWidget *parent = nullptr);
    ~TFrmLanguette() override;

    // The year whose pupils are printed; a year change (6039) takes the main
    // window's new year.
    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }

    // The chosen format's names per strip and template: the small format
    // unless one of the large ones is chosen.
    int NomsParLanguette() const;
    QByteArray Modele() const;
    // The three templates, in the order of the formats.
    static QByteArray ModeleGrand();
    static QByteArray ModelePetit();
    static QByteArray ModeleGrand1Eleve();

    QLabel *lblTitre;
    QRadioButton *rbGrand;
    QRadioButton *rbPetit;
    QRadioButton *rbGrand1Eleve;
    QLabel *imgApercu; // the mock-up of the chosen format's strips

protected:
    void customEvent(QEvent *event) override;

private:
    void OffreImpression();
    void Imprime(const TPrintChoiceMessage &choix);
    void DessineApercu();

    TEcole *m_ecole = nullptr;
};

// Adds "Languettes pour dossiers suspendus" to the main window's
// "Signalétique" tab: it docks the window with the main window's year.
void RegisterLanguetteCommand();
