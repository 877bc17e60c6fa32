#pragma once

#include <QString>

// Which of the results panel's areas a report card shows, from the pupil's
// study row, class and model: computed without a window so that the rules
// are tested as a table.

struct TSituationPanneaux
{
    QString classeCode;    // study row's CLASSE_CODE
    int anneeScolaire = 0; // first calendar year of the school year
    int niveauClasse = 0;  // the class's level
    bool article45 = false;
    int modele = 0;        // MODELEID
    int typeTotal = 0;     // TYPE_TOTAL of the model
    bool deliberation = false;
    bool matiereSciences = false;      // a line whose class subject has type 8
    bool matiereHistoireGeo = false;   // ... type 9
};

struct TPanneauxVisibles
{
    bool moyennesEnsembles = false; // the group averages apply
    bool moyenneSciences = false;
    bool moyenneHistoireGeo = false;
    bool resultat1Degre = false;
    bool specialise = false;
    bool resultat = false;
    bool pourcentageAnnuel = false;
};

bool MoyennesParEnsemble(int typeTotal, int modele);
bool PanneauAttestationVisible(const TSituationPanneaux& s);
TPanneauxVisibles PanneauxVisibles(const TSituationPanneaux& s);
