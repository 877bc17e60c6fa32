#pragma once

#include "core/TBaseClasse.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One study grid; the row's key is its class code and grid code (Id stays -1).
class TNewGrille : public TBaseObject
{
public:
    QString CLASSE_CODE;
    QString GRILLE_CODE;
    QString DESCRIPTIF;
    QString LIBELLE_OFFICIEL;
    QString PHASE;
    QString SECTEUR_PROFESS;
    QString GROUPE_PROFESS;
    QString METIER;
    QString CODE_DOMINANTE;
    QString CODE_OPTION_GRP;
    int TYPE_OPTION_SPECIFIQUE = 0;
    int NIVEAU_C3D = 0;
};

// Lines of text, each with the grid it stands for.
using TGrilleLines = QList<QPair<QString, TNewGrille *>>;

// Every study grid. Only read: grids are edited through the data module's
// grid table, so this list never saves.
class TAllNewGrilles : public TDistributor
{
public:
    TAllNewGrilles();

    TNewGrille *GetItem(int index) const { return static_cast<TNewGrille *>(Items[index]); }
    TNewGrille *FindByCode(const QString &classCode, const QString &gridCode) const;
    // One "class code;grid code" line per pair studied in the year.
    void GetCodesEtudes(int year, QStringList &strings);
    // classCodes is cleared first, gridCodes is not.
    void GetGrillesAnnee(int year, TGrilleLines &classCodes, TGrilleLines &gridCodes);
    void GetGrillesClasse(const QString &classCode, int year, TGrilleLines &strings);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}
};
