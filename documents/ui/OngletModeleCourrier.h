#pragma once

#include "documents/ModelesCourrier.h"
#include "documents/ui/ApercuCourrier.h"

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class TEditeurCourrier;
class TRapport2;
class TReportVariables;

// What one module's template tab differs in.
struct TDescriptionOngletCourrier
{
    const TDescriptionModelesCourrier *Modeles;
    // Object names of the chooser and the address box; the editor and its
    // text keep the editor's own names when null.
    const char *NomChoix;
    const char *NomAdresse;
    const char *NomEditeur = nullptr;
    const char *NomTexte = nullptr;
    // The field inserter's entries of a template.
    std::function<QList<QPair<QString, QString>>(const QString &code)> Champs;
    // The preview: its template; the sample's values for the chosen entry
    // and the address box; the report's variables; the address block's
    // salutation (none: the template's text).
    QByteArray (*ModeleApercu)();
    std::function<QList<QPair<QString, QString>>(int index, bool adresse, TDateTime today)> ValeursApercu;
    void (*VariablesApercu)(TReportVariables &variables, TDateTime today);
    TSalutationCourrier Salutation = nullptr;
};

// The letter templates' tab of a module's settings window (fees, meals):
// "Choix du document de rappel:" with the module's templates, "Imprimer
// l'adresse de l'élève" and the letter editor. Each template is read and
// saved through documents/ModelesCourrier, the save conditioned on what was
// read. The window drives it from its toolbar.
class TOngletModeleCourrier : public QWidget
{
public:
    explicit TOngletModeleCourrier(TDescriptionOngletCourrier description, QWidget *parent = nullptr);
    ~TOngletModeleCourrier() override;

    // The chooser's entries, the first chosen with its fields; nothing read.
    void Remplit(const QList<TModeleCourrier> &modeles);
    // Another entry chosen: its fields, its template read, the tools.
    void ChoixChange();
    // The chosen template into the editor and the address box.
    void Charge();
    // Reading locks the text, its tools and the address box, and frees the
    // chooser; editing the reverse.
    void SetLectureSeule(bool lectureSeule);
    bool LectureSeule() const;
    // Back to reading, the stored template shown again.
    void Annule();
    // The chosen template saved, then back to reading. False when the save
    // was refused: the user is told and editing goes on.
    bool Enregistre();
    // The preview of the text as it stands, built but not shown.
    std::unique_ptr<TRapport2> PrepareApercu() const;

    QComboBox *cmbChoix;
    QCheckBox *cbAdresse;
    TEditeurCourrier *edCourrier;

private:
    TDescriptionOngletCourrier m_description;
    // The template as read: the save is conditioned on it.
    TContenuModeleCourrier m_affiche;
};
